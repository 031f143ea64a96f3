// What a chart shows: the bars, their times on the input's own clock, and the plotted series. The
// SVG and the HTML chart draw the same data.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "BarRecord.h"

// One plotted series. Values[i] belongs to bar i and is valid where Plotted[i] == 1; both spans may
// be shorter than the bars (an unplotted tail). Non-finite values are skipped and break the line.
struct ChartSeries {
    std::string_view Name;
    std::span<const double> Values;
    std::span<const std::uint8_t> Plotted;
};

// The bars a series has a value and a mark for, of bars in all: both spans may end before them.
inline std::size_t KnownBars(const ChartSeries& series, std::size_t bars) {
    return std::min({series.Values.size(), series.Plotted.size(), bars});
}

struct ChartData {
    std::string Title;
    std::span<const BarRecord> Bars;
    // Bars[i].Time is seconds since 1970-01-01 00:00 UTC; without it the time axis shows bar numbers.
    bool HasTime = false;
    // The time axis shows the input's own clock (an exchange's, say): ClockTimes[i] is bar i's UTC
    // instant plus its UTC offset, in seconds, one per bar. Empty: Bars[i].Time, shown as it is.
    std::span<const std::int64_t> ClockTimes;
    // That clock's name in the axis title: "UTC", an offset such as "UTC-05:00", or empty for naive
    // times that name no clock.
    std::string ClockName = "UTC";
    std::vector<ChartSeries> Series;
    // The values file, as a link from the chart's folder (a relative URL), for the HTML chart to
    // offer; empty where there is none (values written to standard output).
    std::string ValuesLink;
};
