/*
 * Builds the timing report as text: a title line, then one line per stage that applies, each rated
 * against the same bar count.
 */
#include "src/Stopwatch.h"

#include <cstdio>

namespace {

std::string Stage(const char* label, double seconds, std::size_t bars) {
    char line[128];
    // A stage that measured zero seconds gets rate 0 instead of a division by zero; 2,000,000 bars
    // in 0.5 s print as 500.000 ms and 4.00 M bars/s.
    const double rate = seconds > 0.0 ? static_cast<double>(bars) / seconds : 0.0;
    std::snprintf(line, sizeof line, "  %-8s %10.3f ms  %8.2f M bars/s\n", label, seconds * 1e3, rate / 1e6);
    return line;
}

}  // namespace

std::string FormatTimings(const std::string& name, std::size_t bars, const StageTimes& times) {
    std::string text = "timings of " + name + " (" + std::to_string(bars) + " bars):\n";
    text += Stage("read", times.Read, bars);
    text += Stage("compute", times.Compute, bars);
    text += Stage("write", times.Write, bars);
    if (times.HasChart) {
        text += Stage("chart", times.Chart, bars);
    }
    if (times.Overlapped) {
        text += Stage("wall", times.Wall, bars);
    }
    return text;
}
