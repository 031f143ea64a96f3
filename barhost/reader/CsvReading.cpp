/*
 * Counts the lines a list of ranges covers and writes such a list as short text, taking the ranges
 * as they come, without sorting or merging them.
 */
#include "reader/CsvReading.h"

#include <string>

std::size_t CountLines(const std::vector<CsvLineRange>& ranges) {
    std::size_t count = 0;
    for (const CsvLineRange& range : ranges) {
        count += range.Last - range.First + 1;
    }
    return count;
}

std::string FormatLineRanges(const std::vector<CsvLineRange>& ranges, std::size_t maxRanges) {
    std::string text;
    std::size_t shown = 0;
    for (; shown < ranges.size() && shown < maxRanges; ++shown) {
        const CsvLineRange& range = ranges[shown];
        text += shown == 0 ? "" : ", ";
        text += std::to_string(range.First);
        if (range.Last != range.First) {
            text += "-" + std::to_string(range.Last);
        }
    }
    // What is left over is counted in lines, not ranges: with maxRanges 1, the ranges 5 and 9-12
    // give "5 and 4 more".
    if (shown < ranges.size()) {
        std::size_t more = 0;
        for (std::size_t i = shown; i < ranges.size(); ++i) {
            more += ranges[i].Last - ranges[i].First + 1;
        }
        text += " and " + std::to_string(more) + " more";
    }
    return text;
}
