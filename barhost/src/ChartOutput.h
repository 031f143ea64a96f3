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
// interactive HTML page (its data encoded on up to `threads` threads, with a link to the values file
// valuesLink where not empty); *note, where given, says what stretches the price scale (empty for
// nothing). Throws std::runtime_error when the chart cannot be drawn.
std::string RenderChart(const std::string& title, std::span<const BarRecord> bars, bool hasTime,
                        const CPlotStore& plots, const ChartClock& clock = {},
                        ChartFormat format = ChartFormat::Svg, unsigned threads = 1,
                        const std::string& valuesLink = {}, std::string* note = nullptr);

// The link from the job's HTML chart to its values file, where it writes both.
struct Job;
std::string ValuesLinkOf(const Job& job);
