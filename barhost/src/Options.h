// barhost's command line.
#pragma once

#include <reader/CsvReader.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct Options {
    std::vector<std::string> Inputs;    // files, "-" for standard input
    std::optional<std::string> Plugin;  // --plugin
    std::optional<std::string> Output;  // -o; standard output when absent
    std::optional<std::string> Chart;   // --chart
    std::optional<std::string> OutDir;  // --out-dir
    bool Charts = false;                // --charts: a chart per input in the out-dir
    bool HtmlCharts = false;            // --html-charts: the same as interactive HTML pages
    bool Follow = false;
    CsvReadOptions Csv;  // the reading options (--delimiter, --columns, --header, ...): the reader's table
    bool Timings = false;
    bool Quiet = false;
    unsigned Jobs = 0;     // 0: one per core
    double Timeout = 0.0;  // --timeout: seconds a plug-in call may take, 0 for no limit
    bool Help = false;
    bool Version = false;
};

struct OptionsParse {
    Options Parsed;
    std::optional<std::string> Error;  // a usage error, said for the user
};

// args excludes the program name.
OptionsParse ParseOptions(std::span<const std::string_view> args);

std::string UsageText();

// The long name of every option ParseOptions takes ("--output", ...), for checks that the help covers them.
std::vector<std::string_view> OptionNames();
