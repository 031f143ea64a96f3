// The shared time axis: where its ticks go and what they say.
//
// The axis runs over bars, not over time, so gaps in trading take no room. A tick goes to the first
// bar of each calendar period (year, month, week, day, hour, ...), with the period chosen by the
// time span so that the labels do not crowd; without time stamps the ticks count bars.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "BarRecord.h"
#include "ColumnAggregation.h"

namespace chart {

struct TimeTick {
    std::size_t Bar = 0;
    std::string Label;     // the tick's own unit: "1990", "Mar", "Mar 5", "14:30"
    std::string SubLabel;  // the wider context where it changes: the year under months, the date under times
};

struct TimeAxis {
    std::string Title;  // "date", "time (UTC)" or "bar"
    std::vector<TimeTick> Ticks;
};

// Ticks at least minSpacing pixels apart (on average somewhat more), with bars laid out in columns
// of columnWidth pixels.
TimeAxis MakeTimeAxis(std::span<const BarRecord> bars, bool hasTime, const ColumnMap& columns,
                      double columnWidth, double minSpacing);

}  // namespace chart
