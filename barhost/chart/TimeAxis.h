// The shared time axis: where its ticks go and what they say. The HTML chart's script follows the
// same rule (html/time-axis.mjs), and a table test holds the two to the same ticks and labels.
//
// The axis runs over bars, not over time, so gaps in trading take no room. Ticks go where a trader's
// chart puts them: on the first bar at or after each boundary of a calendar or clock period (a year,
// a quarter, a month, a week, a day, so the session's first bar, a round hour, minute or second).
// The periods form one chain from a second to a century (TimeLevels); the axis takes the finest level
// most of whose own ticks keep their labels apart, with every coarser tick besides, and a tick says
// what the coarsest period it starts is: "1988", "Mar", "12", "09:30" or "09:30:15". Where ticks of
// different levels come too close, the finer gives way. A second line gives the context where it
// changes (the date under times of day, the month under days, the year under months), and an axis of
// times of day marks where each day starts. Without time stamps the ticks count bars.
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

// The times ticks are placed by: each bar's, or the latest before it where the clock went back (as
// at the end of summer time), so that they never decrease.
std::vector<std::int64_t> AxisTimes(const BarTimes& times);

// A period of the chain: Count seconds (which divide a day), a week from Monday, Count months from
// January, or Count years from a year divisible by Count.
enum class TimeUnit { Second, Week, Month, Year };
struct TimeLevel {
    TimeUnit Unit;
    std::int64_t Count;
};

// From the finest to the coarsest; each period's boundaries are boundaries of the finer ones, but a
// week's are not a month's.
inline constexpr std::array<TimeLevel, 21> TimeLevels{{
    {TimeUnit::Second, 1},     {TimeUnit::Second, 5},    {TimeUnit::Second, 15},    {TimeUnit::Second, 30},
    {TimeUnit::Second, 60},    {TimeUnit::Second, 300},  {TimeUnit::Second, 900},   {TimeUnit::Second, 1800},
    {TimeUnit::Second, 3600},  {TimeUnit::Second, 7200}, {TimeUnit::Second, 21600}, {TimeUnit::Second, 43200},
    {TimeUnit::Second, 86400}, {TimeUnit::Week, 1},      {TimeUnit::Month, 1},      {TimeUnit::Month, 3},
    {TimeUnit::Year, 1},       {TimeUnit::Year, 5},      {TimeUnit::Year, 10},      {TimeUnit::Year, 50},
    {TimeUnit::Year, 100},
}};
inline constexpr std::size_t MinuteLevel = 4;
inline constexpr std::size_t DayLevel = 12;
inline constexpr std::size_t MonthLevel = 14;
inline constexpr std::size_t YearLevel = 16;

struct TimeTick {
    std::size_t Bar = 0;
    std::size_t Level = 0;  // of the coarsest period the bar starts (0 for bar numbers)
    std::string Label;      // "1988", "Mar", "12", "14:30", "14:30:15" or a bar number
    std::string SubLabel;   // the context (date, month or year), where it changes
};

struct TimeAxis {
    std::string Title;  // "date", "time (UTC-05:00)", "time" or "bar"
    std::vector<TimeTick> Ticks;
    // On an axis of times of day, the first bar of each new day, where a separator shows the day
    // change; none closer than MinDaySpacing pixels to the one before.
    std::vector<std::size_t> DayStarts;
};

// The least gap between two tick labels, and between day separators.
inline constexpr double TimeLabelGap = 12;
inline constexpr double MinDaySpacing = 20;

// A time's date and its time of day as the axis writes them: "2020-02-26"; "14:30", or with seconds
// "14:30:15".
std::string DateText(std::int64_t t);
std::string ClockText(std::int64_t t, bool seconds);

// Ticks for bars [first, end) drawn pixelsPerBar apart. times are AxisTimes (one per bar), or empty
// for an axis of bar numbers over bars bars.
TimeAxis MakeTimeAxis(std::span<const std::int64_t> times, std::size_t bars, std::string_view clockName,
                      std::size_t first, std::size_t end, double pixelsPerBar);

}  // namespace chart
