// The shared time axis: where its ticks go and what they say.
//
// The axis runs over bars, not over time, so gaps in trading take no room. Ticks go to every k-th
// bar from the first one on, so that they are spaced evenly and the first bar is always labelled,
// with k the least of a few round counts that keeps the labels apart. A label says the bar's date, or
// its time of day when ticks are less than a day apart; the wider context (the year, or the date)
// shows under the first tick and wherever it changes. Without time stamps the ticks count bars.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "BarRecord.h"

namespace chart {

// The bars' times as the axis shows them.
struct BarTimes {
    std::span<const BarRecord> Bars;
    bool HasTime = false;  // without, the axis counts bars
    // On the input's own clock (UTC instant plus the bar's UTC offset), one per bar; empty for
    // Bars[i].Time.
    std::span<const std::int64_t> Clock;
    // The clock's name in the axis title ("UTC", "UTC-05:00"); empty for naive times.
    std::string_view ClockName = "UTC";

    std::int64_t At(std::size_t bar) const { return Clock.empty() ? Bars[bar].Time : Clock[bar]; }
};

struct TimeTick {
    std::size_t Bar = 0;
    std::string Label;     // "Mar 5", "14:30", "14:30:15" or a bar number
    std::string SubLabel;  // the year under dates, the date under times, where it changes
};

struct TimeAxis {
    std::string Title;     // "date", "time (UTC-05:00)", "time" or "bar"
    std::size_t Step = 1;  // bars from one tick to the next
    std::vector<TimeTick> Ticks;
    // On an axis of times of day, the first bar of each new day, where a separator shows the day
    // change that evenly spaced ticks do not mark; none closer than MinDaySpacing pixels to the one
    // before.
    std::vector<std::size_t> DayStarts;
};

// Bar counts from one tick to the next on a time axis, before the steps go on as 1, 2 and 5 times
// powers of ten: up to an hour of minute bars those that divide clock periods (5 and 10 minutes,
// quarter hours, hours of 5-minute bars, trading weeks).
inline constexpr std::array<std::size_t, 11> ClockSteps{1, 2, 3, 5, 6, 10, 12, 15, 20, 30, 60};

// The least gap between two tick labels.
inline constexpr double TimeLabelGap = 12;
inline constexpr double MinDaySpacing = 20;

// Ticks for bars drawn pixelsPerBar apart (a fraction of a pixel once bars share columns), at least
// minSpacing pixels apart and never closer than their labels' widths and TimeLabelGap allow.
TimeAxis MakeTimeAxis(const BarTimes& times, double pixelsPerBar, double minSpacing);

}  // namespace chart
