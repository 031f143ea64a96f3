// The SVG chart of a computed record, as text.
#pragma once

#include "CQWBaseData.h"
#include "src/ChartFormat.h"

#include <reader/TimeColumn.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The clock the chart's time axis shows: the input's own. Times[i] is bar i's UTC instant plus its
// UTC offset in seconds, one per bar, or empty to show the bars' times as they are; Name goes into
// the axis title ("UTC", "UTC-05:00"; empty for naive times).
struct ChartClock {
    std::span<const std::int64_t> Times;
    std::string Name = "UTC";
};

// The input's own clock, from the times as the reader kept them: each bar's time on it where the
// input gave UTC offsets, and its name.
struct InputClock {
    std::vector<std::int64_t> Times;
    std::string Name;
    ChartClock View() const { return ChartClock{Times, Name}; }
};
InputClock ClockOf(const TimeColumn& times, std::span<const BarRecord> bars);

// Candlesticks of bars with every plotted series of plots in a pane below, as an SVG picture or an
// interactive HTML page (its data encoded on up to `threads` threads). Throws std::runtime_error when
// the chart cannot be drawn.
std::string RenderChart(const std::string& title, std::span<const BarRecord> bars, bool hasTime,
                        const CPlotStore& plots, const ChartClock& clock = {},
                        ChartFormat format = ChartFormat::Svg, unsigned threads = 1);
