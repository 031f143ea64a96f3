// --follow: bars computed and written one by one as they arrive.
#pragma once

#include <reader/CsvReader.h>
#include "PluginModule.h"

#include <optional>
#include <string>

struct FollowJob {
    std::string Input;    // "-" or a pipe: read to its end; a regular file: followed as it grows
    std::string Name;
    std::optional<std::string> ValuesPath;   // written row by row; standard output when absent or "-"
    std::optional<std::string> ChartPath;    // drawn once the input ends
    CsvReadOptions Csv;
    bool Timings = false;
    bool Quiet = false;
};

// For each bar, as soon as its line has arrived: appends it to the record, calls Execute with CurBar
// at that bar, and writes that bar's row. The rows are the same as those of a batch run on the same
// bars. Ends at the end of the input, or on SIGINT or SIGTERM; returns the exit status. Messages go to
// stderr as they happen.
int RunFollow(const FollowJob& job, const CPluginModule& plugin);
