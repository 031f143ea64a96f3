// One input computed as a whole: read, run the plug-in over every bar, write values and chart.
#pragma once

#include <reader/CsvReader.h>
#include "PluginModule.h"

#include <optional>
#include <string>

struct BatchJob {
    std::string Input;                     // a file, or "-" for standard input
    std::string Name;                      // for messages and the chart's title
    std::string ValuesPath;                // "-" for standard output
    std::optional<std::string> ChartPath;
    CsvReadOptions Csv;
    bool Timings = false;
    bool Quiet = false;
};

struct BatchResult {
    int Exit = 0;
    std::string Messages;   // for stderr, each line complete
};

// Never throws: every failure becomes Exit and a message. Nothing is written unless the input was
// read and computed whole.
BatchResult RunBatchJob(const BatchJob& job, const CPluginModule& plugin);

// Notes for stderr on what the reader did besides reading bars (a separator picked, order reversed,
// rows skipped, a footer).
std::string ReaderNotes(const std::string& name, const CsvBars& input);

// The chart's title: "ASI — ttrc.csv".
std::string ChartTitle(const CPluginModule& plugin, const std::string& name);
