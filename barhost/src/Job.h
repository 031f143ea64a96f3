// One input and what to make of it, the same in batch and in follow mode.
#pragma once

#include "PluginModule.h"
#include "src/ChartFormat.h"
#include "src/Options.h"
#include "src/Reporter.h"
#include <reader/CsvReader.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A batch job on a large regular file with threads to spare reads, computes and writes at once
// (OverlappedJob.h): from FromBytes of input on, read in pieces of PieceBytes, at most PiecesAhead
// of them read and waiting for the plug-in.
struct OverlapSplit {
    std::uint64_t FromBytes = std::uint64_t{32} << 20;
    std::size_t PieceBytes = std::size_t{1} << 20;
    std::size_t PiecesAhead = 2;
};

struct Job {
    std::string Input;                      // a file, or "-" for standard input
    std::string Name;                       // the input as given, for messages
    std::optional<std::string> ValuesPath;  // standard output when absent
    std::optional<std::string> ChartPath;
    ChartFormat ChartKind = ChartFormat::Svg;
    CsvReadOptions Csv;  // with the header line of a feed that has none
    bool Timings = false;
    bool Quiet = false;
    unsigned Threads = 1;  // that the job may use for its own work, such as formatting
    OverlapSplit Overlap;
};

// The jobs of a command line: one, or with --out-dir one per input, as DIR/NAME-asi.csv (and .svg or .html).
// A single job may use the threads of -j (at most one per usable processor); over several inputs,
// each job has one, as the inputs run side by side.
// A problem (two inputs that would write one file, an output that is an input) is a usage error,
// reported before anything is opened for writing; then there are no jobs.
std::optional<std::vector<Job>> MakeJobs(const Options& options, const CPluginModule& plugin,
                                         Reporter& reporter);

// The chart's title: "ASI — ttrc.csv".
std::string ChartTitle(const CPluginModule& plugin, const Job& job);
