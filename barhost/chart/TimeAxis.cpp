#include "chart/TimeAxis.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <text/Calendar.h>

#include "chart/TextMetrics.h"
#include "chart/ValueAxis.h"

namespace chart {

namespace {

constexpr std::int64_t Day = text::SecondsPerDay;

constexpr std::array<const char*, 12> MonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Bar counts from one tick to the next: ClockSteps on a time axis, then 1, 2 and 5 times powers of
// ten.
std::size_t NextStep(std::size_t step, bool hasTime) {
    if (hasTime) {
        const auto next = std::upper_bound(ClockSteps.begin(), ClockSteps.end(), step);
        if (next != ClockSteps.end()) {
            return *next;
        }
    }
    return static_cast<std::size_t>(NiceStep(static_cast<double>(step) + 0.5));
}

std::string TwoDigits(std::int64_t v) {
    return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

std::string IsoDate(const text::CivilDate& d) {
    return std::to_string(d.Year) + "-" + TwoDigits(d.Month) + "-" + TwoDigits(d.Day);
}

enum class Resolution { Dates, Minutes, Seconds };

// Daily data, even a single bar: every bar falls on midnight.
bool AllAtMidnight(const BarTimes& times) {
    for (std::size_t bar = 0; bar < times.Bars.size(); ++bar) {
        if (text::SplitDays(times.At(bar)).Second != 0) {
            return false;
        }
    }
    return true;
}

// Dates for daily data or ticks a day or more apart; otherwise times of day, with seconds where any
// tick has them.
Resolution ResolutionOf(const BarTimes& times, std::size_t step, bool daily) {
    if (daily) {
        return Resolution::Dates;
    }
    bool daysApart = times.Bars.size() > step;
    bool seconds = false;
    for (std::size_t bar = 0; bar < times.Bars.size(); bar += step) {
        seconds = seconds || text::SplitDays(times.At(bar)).Second % 60 != 0;
        if (bar >= step) {
            // As doubles: any two int64 times, however far apart.
            const double gap = static_cast<double>(times.At(bar)) - static_cast<double>(times.At(bar - step));
            daysApart = daysApart && std::abs(gap) >= static_cast<double>(Day);
        }
    }
    if (daysApart) {
        return Resolution::Dates;
    }
    return seconds ? Resolution::Seconds : Resolution::Minutes;
}

std::vector<TimeTick> TimeTicks(const BarTimes& times, std::size_t step, Resolution resolution) {
    std::vector<TimeTick> ticks;
    std::string previousContext;
    for (std::size_t bar = 0; bar < times.Bars.size(); bar += step) {
        const text::DayTime split = text::SplitDays(times.At(bar));
        const text::CivilDate date = text::CivilFromDays(split.Days);
        TimeTick tick{bar, {}, {}};
        std::string context;
        if (resolution == Resolution::Dates) {
            tick.Label = std::string(MonthNames[static_cast<std::size_t>(date.Month - 1)]) + " " +
                         std::to_string(date.Day);
            context = std::to_string(date.Year);
        } else {
            const std::int64_t second = split.Second;
            tick.Label = TwoDigits(second / 3600) + ":" + TwoDigits(second % 3600 / 60);
            if (resolution == Resolution::Seconds) {
                tick.Label += ":" + TwoDigits(second % 60);
            }
            context = IsoDate(date);
        }
        if (context != previousContext) {
            tick.SubLabel = context;
            previousContext = context;
        }
        ticks.push_back(std::move(tick));
    }
    return ticks;
}

std::vector<TimeTick> BarNumberTicks(std::size_t bars, std::size_t step) {
    std::vector<TimeTick> ticks;
    for (std::size_t bar = 0; bar < bars; bar += step) {
        ticks.push_back({bar, std::to_string(bar), {}});
    }
    return ticks;
}

// Whether labels centred spacing pixels apart keep TimeLabelGap between them, on each of the two
// lines; context labels stand under some ticks only, so theirs are further apart.
bool LabelsApart(const std::vector<TimeTick>& ticks, double spacing) {
    const auto apart = [&](std::string TimeTick::*line) {
        const auto text = [line](const TimeTick& tick) -> const std::string& { return tick.*line; };
        std::size_t previous = ticks.size();
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            if (text(ticks[i]).empty()) {
                continue;
            }
            if (previous != ticks.size()) {
                const double room = static_cast<double>(i - previous) * spacing;
                const double needed = (TextWidth(text(ticks[previous]), LabelFontSize) +
                                       TextWidth(text(ticks[i]), LabelFontSize)) /
                                          2 +
                                      TimeLabelGap;
                if (room < needed) {
                    return false;
                }
            }
            previous = i;
        }
        return true;
    };
    return apart(&TimeTick::Label) && apart(&TimeTick::SubLabel);
}

std::vector<std::size_t> DayStarts(const BarTimes& times, double pixelsPerBar) {
    std::vector<std::size_t> starts;
    std::size_t previousStart = 0;
    std::int64_t previousDay = text::SplitDays(times.At(0)).Days;
    for (std::size_t bar = 1; bar < times.Bars.size(); ++bar) {
        const std::int64_t day = text::SplitDays(times.At(bar)).Days;
        if (day == previousDay) {
            continue;
        }
        previousDay = day;
        if (static_cast<double>(bar - previousStart) * pixelsPerBar >= MinDaySpacing) {
            starts.push_back(bar);
            previousStart = bar;
        }
    }
    return starts;
}

}  // namespace

TimeAxis MakeTimeAxis(const BarTimes& times, double pixelsPerBar, double minSpacing) {
    TimeAxis axis;
    const std::size_t bars = times.Bars.size();
    if (bars == 0) {
        return axis;
    }
    const bool daily = times.HasTime && AllAtMidnight(times);
    Resolution resolution = Resolution::Dates;
    for (std::size_t step = 1;; step = NextStep(step, times.HasTime)) {
        const double spacing = static_cast<double>(step) * pixelsPerBar;
        // One tick only is as far as steps need to go.
        const bool last = step >= bars;
        if (spacing < minSpacing && !last) {
            continue;
        }
        if (times.HasTime) {
            resolution = ResolutionOf(times, step, daily);
            axis.Ticks = TimeTicks(times, step, resolution);
        } else {
            axis.Ticks = BarNumberTicks(bars, step);
        }
        axis.Step = step;
        if (last || LabelsApart(axis.Ticks, spacing)) {
            break;
        }
    }
    if (!times.HasTime) {
        axis.Title = "bar";
    } else if (resolution == Resolution::Dates) {
        axis.Title = "date";
    } else {
        axis.Title = times.ClockName.empty() ? "time" : "time (" + std::string(times.ClockName) + ")";
        axis.DayStarts = DayStarts(times, pixelsPerBar);
    }
    return axis;
}

}  // namespace chart
