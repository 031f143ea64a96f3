#include "chart/TimeAxis.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

#include <text/Calendar.h>

#include "chart/NumberText.h"
#include "chart/TextMetrics.h"

namespace chart {

namespace {

constexpr std::int64_t Day = text::SecondsPerDay;
constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max();

constexpr std::array<const char*, 12> MonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// a / b rounded up; b > 0.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -text::FloorDiv(-a, b); }

// a * b, or none where it leaves 64 bits.
std::optional<std::int64_t> Times(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) {
        return std::nullopt;
    }
    return product;
}

std::optional<std::int64_t> DayStart(std::int64_t days) { return Times(days, Day); }

// The first boundary of the level at or after t; none beyond 64 bits.
std::optional<std::int64_t> NextBoundary(const TimeLevel& level, std::int64_t t) {
    if (t == std::numeric_limits<std::int64_t>::min()) {
        ++t;  // so that -t below stays in range; no boundary is that far back anyway
    }
    const std::int64_t firstDay = CeilDiv(t, Day);  // the first midnight at or after t
    switch (level.Unit) {
    case TimeUnit::Second: return Times(CeilDiv(t, level.Count), level.Count);
    case TimeUnit::Week: {
        // 1970-01-05 was a Monday.
        const std::int64_t weeks = CeilDiv(firstDay - 4, 7);
        const std::optional<std::int64_t> days = Times(weeks, 7);
        return days && *days <= Largest - 4 ? DayStart(*days + 4) : std::nullopt;
    }
    case TimeUnit::Month: {
        const text::CivilDate date = text::CivilFromDays(firstDay);
        const std::int64_t month = date.Year * 12 + (date.Month - 1);  // years stay far inside 64 bits
        if (date.Day == 1 && text::FloorDiv(month, level.Count) * level.Count == month) {
            return DayStart(firstDay);
        }
        const std::int64_t next = (text::FloorDiv(month, level.Count) + 1) * level.Count;
        return DayStart(text::DaysFromCivil(text::FloorDiv(next, 12),
                                            static_cast<int>(next - text::FloorDiv(next, 12) * 12) + 1, 1));
    }
    case TimeUnit::Year: {
        const text::CivilDate date = text::CivilFromDays(firstDay);
        if (date.Month == 1 && date.Day == 1 &&
            text::FloorDiv(date.Year, level.Count) * level.Count == date.Year) {
            return DayStart(firstDay);
        }
        const std::int64_t year = (text::FloorDiv(date.Year, level.Count) + 1) * level.Count;
        return DayStart(text::DaysFromCivil(year, 1, 1));
    }
    }
    return std::nullopt;
}

// The bars of [first, end) that are the first at or after a boundary of the level, ascending, to
// each: visit(bar) returns false to stop.
template <typename Visit>
void EachTick(std::span<const std::int64_t> times, std::size_t level, std::size_t first, std::size_t end,
              Visit visit) {
    // A boundary after the bar before the first counts. Bar 0 opens the first day (and so any finer
    // period); a coarser period only where it is on its very start.
    std::int64_t from = times[0];
    if (first > 0) {
        if (times[first - 1] == Largest) {
            return;
        }
        from = times[first - 1] + 1;
    } else if (level <= DayLevel) {
        if (!visit(0) || times[0] == Largest) {
            return;
        }
        from = times[0] + 1;
    }
    const auto begin = times.begin() + static_cast<std::ptrdiff_t>(first);
    const auto stop = times.begin() + static_cast<std::ptrdiff_t>(end);
    while (true) {
        const std::optional<std::int64_t> boundary = NextBoundary(TimeLevels[level], from);
        if (!boundary || *boundary > times[end - 1]) {
            return;
        }
        const auto at = std::lower_bound(begin, stop, *boundary);
        if (!visit(static_cast<std::size_t>(at - times.begin())) || *at == Largest) {
            return;
        }
        from = *at + 1;
    }
}

// Takes 0 to 99 only; the tens of a larger value would run past the character '9'.
std::string TwoDigits(std::int64_t v) {
    return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

text::CivilDate DateOf(std::int64_t t) { return text::CivilFromDays(text::SplitDays(t).Days); }

// What a tick says: the coarsest period it starts.
std::string LabelOf(std::int64_t t, std::size_t level) {
    if (level < DayLevel) {
        return ClockText(t, level < MinuteLevel);
    }
    const text::CivilDate date = DateOf(t);
    if (level < MonthLevel) {
        return std::to_string(date.Day);
    }
    if (level < YearLevel) {
        return MonthNames[static_cast<std::size_t>(date.Month - 1)];
    }
    return std::to_string(date.Year);
}

// The line under the labels: the date under times of day, the month under days, the year under
// months; none under years. finest is the finest level among the ticks shown.
std::string ContextOf(std::int64_t t, std::size_t finest) {
    const text::CivilDate date = DateOf(t);
    if (finest < DayLevel) {
        return DateText(t);
    }
    if (finest < MonthLevel) {
        return std::string(MonthNames[static_cast<std::size_t>(date.Month - 1)]) + " " +
               std::to_string(date.Year);
    }
    if (finest < YearLevel) {
        return std::to_string(date.Year);
    }
    return {};
}

// The room two labels centred on neighbouring ticks need between their centres.
double Needed(std::string_view a, std::string_view b) {
    return (TextWidth(a, LabelFontSize) + TextWidth(b, LabelFontSize)) / 2 + TimeLabelGap;
}

double Apart(std::size_t a, std::size_t b, double pixelsPerBar) {
    return static_cast<double>(b - a) * pixelsPerBar;
}

// With more ticks of one level than this in the view, most of them come closer than TimeLabelGap.
std::size_t MostTicks(std::size_t first, std::size_t end, double pixelsPerBar) {
    const double room = 2 * (static_cast<double>(end - first) * pixelsPerBar / TimeLabelGap) + 2;
    return room < 1e9 ? static_cast<std::size_t>(room) : 1'000'000'000;
}

// Which bar starts which coarsest period, for the levels that keep their labels apart.
std::map<std::size_t, std::size_t> TickLevels(std::span<const std::int64_t> times, std::size_t first,
                                              std::size_t end, double pixelsPerBar) {
    std::map<std::size_t, std::size_t> levels;
    const std::size_t most = MostTicks(first, end, pixelsPerBar);
    for (std::size_t level = TimeLevels.size(); level-- > 0;) {
        // The ticks this level adds, and how many of them come too close to the one before: the
        // level crowds where most do (a short day among sessions does not crowd its days; the one
        // too close gives way below). The coarsest level is taken whatever it gives.
        const bool coarsest = level + 1 == TimeLevels.size();
        std::vector<std::size_t> fresh;
        std::string previous;
        std::size_t close = 0;
        bool crowded = false;
        EachTick(times, level, first, end, [&](std::size_t bar) {
            if (levels.contains(bar)) {
                return true;
            }
            std::string label = LabelOf(times[bar], level);
            if (!fresh.empty() && Apart(fresh.back(), bar, pixelsPerBar) < Needed(previous, label)) {
                ++close;
            }
            fresh.push_back(bar);
            previous = std::move(label);
            crowded = !coarsest && fresh.size() > most;
            return !crowded;
        });
        if (crowded || (!coarsest && 2 * close > fresh.size() - 1 && fresh.size() > 1)) {
            break;
        }
        for (const std::size_t bar : fresh) {
            levels.emplace(bar, level);
        }
    }
    return levels;
}

TimeAxis BarNumberAxis(std::size_t first, std::size_t end, double pixelsPerBar) {
    TimeAxis axis;
    axis.Title = "bar";
    const std::size_t most = MostTicks(first, end, pixelsPerBar);
    for (std::size_t step = 1;; step = NextNiceCount(step)) {
        const std::size_t from = (first + step - 1) / step * step;
        const std::size_t count = from < end ? (end - 1 - from) / step + 1 : 0;
        const bool last = step >= end || step > std::numeric_limits<std::size_t>::max() / 10;
        if (count > most && !last) {
            continue;
        }
        axis.Ticks.clear();
        bool apart = true;
        for (std::size_t bar = from; bar < end; bar += step) {
            std::string label = GroupedInteger(bar);
            if (!axis.Ticks.empty() &&
                Apart(axis.Ticks.back().Bar, bar, pixelsPerBar) < Needed(axis.Ticks.back().Label, label)) {
                apart = false;
                break;
            }
            axis.Ticks.push_back({bar, 0, std::move(label), {}});
            if (end - bar <= step) {
                break;
            }
        }
        if (apart || last) {
            return axis;
        }
    }
}

}  // namespace

std::string DateText(std::int64_t t) {
    const text::CivilDate date = DateOf(t);
    return std::to_string(date.Year) + "-" + TwoDigits(date.Month) + "-" + TwoDigits(date.Day);
}

std::string ClockText(std::int64_t t, bool seconds) {
    const std::int64_t second = text::SplitDays(t).Second;
    std::string text = TwoDigits(second / 3600) + ":" + TwoDigits(second % 3600 / 60);
    if (seconds) {
        text += ":" + TwoDigits(second % 60);
    }
    return text;
}

std::vector<std::int64_t> AxisTimes(const BarTimes& times) {
    std::vector<std::int64_t> out;
    if (!times.HasTime) {
        return out;
    }
    out.reserve(times.Bars.size());
    for (std::size_t bar = 0; bar < times.Bars.size(); ++bar) {
        out.push_back(out.empty() ? times.At(bar) : std::max(out.back(), times.At(bar)));
    }
    return out;
}

TimeAxis MakeTimeAxis(std::span<const std::int64_t> times, std::size_t bars, std::string_view clockName,
                      std::size_t first, std::size_t end, double pixelsPerBar) {
    end = std::min(end, bars);
    if (first >= end) {
        return {};
    }
    if (times.empty()) {
        return BarNumberAxis(first, end, pixelsPerBar);
    }

    // The coarser ticks first; a finer one that would come too close to one kept gives way.
    const std::map<std::size_t, std::size_t> levels = TickLevels(times, first, end, pixelsPerBar);
    std::vector<std::pair<std::size_t, std::size_t>> byLevel(levels.begin(), levels.end());
    std::stable_sort(byLevel.begin(), byLevel.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::map<std::size_t, TimeTick> kept;
    for (const auto& [bar, level] : byLevel) {
        TimeTick tick{bar, level, LabelOf(times[bar], level), {}};
        const auto after = kept.lower_bound(bar);
        const bool clearAfter = after == kept.end() || Apart(bar, after->first, pixelsPerBar) >=
                                                           Needed(tick.Label, after->second.Label);
        const bool clearBefore =
            after == kept.begin() || Apart(std::prev(after)->first, bar, pixelsPerBar) >=
                                         Needed(std::prev(after)->second.Label, tick.Label);
        if (clearAfter && clearBefore) {
            kept.emplace(bar, std::move(tick));
        }
    }

    TimeAxis axis;
    std::size_t finest = TimeLevels.size();
    for (const auto& [bar, tick] : kept) {
        finest = std::min(finest, tick.Level);
    }
    // The context under the first tick and wherever it changes, where it keeps apart from the last
    // one shown.
    std::string previousContext;
    const TimeTick* shown = nullptr;
    for (auto& [bar, tick] : kept) {
        std::string context = ContextOf(times[bar], finest);
        // Past the first tick, a label that names a month or more says what changed itself.
        if (context != previousContext && context != tick.Label &&
            (shown == nullptr || tick.Level < MonthLevel) &&
            (shown == nullptr || Apart(shown->Bar, bar, pixelsPerBar) >= Needed(shown->SubLabel, context))) {
            tick.SubLabel = context;
            shown = &tick;
        }
        previousContext = std::move(context);
        axis.Ticks.push_back(tick);
    }
    if (finest < DayLevel) {
        axis.Title = clockName.empty() ? "time" : "time (" + std::string(clockName) + ")";
        std::size_t previous = first;
        for (const auto& [bar, level] : levels) {
            if (level >= DayLevel && bar > 0 && Apart(previous, bar, pixelsPerBar) >= MinDaySpacing) {
                axis.DayStarts.push_back(bar);
                previous = bar;
            }
        }
    } else {
        axis.Title = "date";
    }
    return axis;
}

}  // namespace chart
