#include "TimeAxis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <text/Calendar.h>

#include "ValueAxis.h"

namespace chart {

namespace {

using text::CivilDate;
using text::CivilFromDays;
using text::FloorDiv;

constexpr std::int64_t Minute = 60;
constexpr std::int64_t Hour = 3600;
constexpr std::int64_t Day = 86400;
constexpr std::int64_t Week = 7 * Day;
constexpr double MeanMonth = 2629746.0;  // seconds in a mean Gregorian month
constexpr double MeanYear = 31556952.0;

// A calendar period of Count units; Unit is seconds, months or years.
struct Period {
    enum class Kind { Seconds, Weeks, Months, Years } Unit;
    std::int64_t Count;
    double ApproxSeconds() const {
        switch (Unit) {
            case Kind::Seconds: return static_cast<double>(Count);
            case Kind::Weeks: return static_cast<double>(Count * Week);
            case Kind::Months: return static_cast<double>(Count) * MeanMonth;
            case Kind::Years: return static_cast<double>(Count) * MeanYear;
        }
        return 0.0;
    }
};

// Which period a time falls in; ticks go where this changes from one bar to the next.
std::int64_t PeriodKey(const Period& period, std::int64_t t) {
    switch (period.Unit) {
        case Period::Kind::Seconds:
            return FloorDiv(t, period.Count);
        case Period::Kind::Weeks:
            // Weeks start on Monday; day 0 (1970-01-01) was a Thursday, day 4 a Monday.
            return FloorDiv(FloorDiv(t, Day) - 4, 7 * period.Count);
        case Period::Kind::Months: {
            const CivilDate date = CivilFromDays(FloorDiv(t, Day));
            return FloorDiv((date.Year - 1970) * 12 + (date.Month - 1), period.Count);
        }
        case Period::Kind::Years:
            return FloorDiv(CivilFromDays(FloorDiv(t, Day)).Year, period.Count);
    }
    return 0;
}

// The shortest period that gives no more than maxTicks ticks over the span.
Period ChoosePeriod(double spanSeconds, double maxTicks) {
    using K = Period::Kind;
    static constexpr std::array<Period, 27> candidates{{
        {K::Seconds, 1}, {K::Seconds, 2}, {K::Seconds, 5}, {K::Seconds, 10}, {K::Seconds, 15},
        {K::Seconds, 30}, {K::Seconds, Minute}, {K::Seconds, 2 * Minute}, {K::Seconds, 5 * Minute},
        {K::Seconds, 10 * Minute}, {K::Seconds, 15 * Minute}, {K::Seconds, 30 * Minute},
        {K::Seconds, Hour}, {K::Seconds, 2 * Hour}, {K::Seconds, 3 * Hour}, {K::Seconds, 6 * Hour},
        {K::Seconds, 12 * Hour}, {K::Seconds, Day}, {K::Seconds, 2 * Day}, {K::Weeks, 1},
        {K::Months, 1}, {K::Months, 2}, {K::Months, 3}, {K::Months, 6}, {K::Years, 1},
        {K::Years, 2}, {K::Years, 5}}};
    for (const Period& period : candidates) {
        if (spanSeconds / period.ApproxSeconds() <= maxTicks) {
            return period;
        }
    }
    const double years = NiceStep(std::max(spanSeconds / MeanYear / maxTicks, 1.0));
    const double capped = std::min(years, 1e15);
    return {K::Years, static_cast<std::int64_t>(capped)};
}

constexpr std::array<const char*, 12> MonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string TwoDigits(std::int64_t v) {
    return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

std::string IsoDate(const CivilDate& d) {
    return std::to_string(d.Year) + "-" + TwoDigits(d.Month) + "-" + TwoDigits(d.Day);
}

// Labels for ticks at the given bars: the period's own unit, with the wider context under the first
// tick and wherever it changes.
std::vector<TimeTick> LabelTimeTicks(std::span<const BarRecord> bars, const std::vector<std::size_t>& at,
                                     const Period& period) {
    std::vector<TimeTick> ticks;
    std::string previousContext;
    for (std::size_t bar : at) {
        const text::DayTime split = text::SplitDays(bars[bar].Time);
        const CivilDate date = CivilFromDays(split.Days);
        const std::int64_t second = split.Second;
        TimeTick tick{bar, {}, {}};
        std::string context;
        if (period.Unit == Period::Kind::Years) {
            tick.Label = std::to_string(date.Year);
        } else if (period.Unit == Period::Kind::Months) {
            tick.Label = MonthNames[date.Month - 1];
            context = std::to_string(date.Year);
        } else if (period.Unit == Period::Kind::Weeks || period.Count >= Day) {
            tick.Label = std::string(MonthNames[date.Month - 1]) + " " + std::to_string(date.Day);
            context = std::to_string(date.Year);
        } else {
            tick.Label = TwoDigits(second / Hour) + ":" + TwoDigits(second % Hour / Minute);
            if (period.Count < Minute) {
                tick.Label += ":" + TwoDigits(second % Minute);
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

// Keeps candidates (in bar order) that are at least minSpacing pixels right of the last one kept.
std::vector<std::size_t> Thin(const std::vector<std::size_t>& candidates, const ColumnMap& columns,
                              double columnWidth, double minSpacing) {
    std::vector<std::size_t> kept;
    double lastX = 0.0;
    for (std::size_t bar : candidates) {
        const double x = (static_cast<double>(columns.ColumnOf(bar)) + 0.5) * columnWidth;
        if (kept.empty() || x - lastX >= minSpacing) {
            kept.push_back(bar);
            lastX = x;
        }
    }
    return kept;
}

}  // namespace

TimeAxis MakeTimeAxis(std::span<const BarRecord> bars, bool hasTime, const ColumnMap& columns,
                      double columnWidth, double minSpacing) {
    TimeAxis axis;
    if (bars.empty()) {
        return axis;
    }
    const double width = static_cast<double>(columns.Columns()) * columnWidth;
    // Periods vary in length (months, and days without trading), so the period is chosen for a
    // mean spacing somewhat wider than the least that thinning then enforces.
    const double maxTicks = std::max(1.0, std::floor(width / (1.25 * minSpacing)));

    std::vector<std::size_t> candidates;
    if (!hasTime) {
        axis.Title = "bar";
        const double rough = static_cast<double>(bars.size()) / maxTicks;
        const auto step = static_cast<std::size_t>(std::max(1.0, NiceStep(std::max(rough, 1.0))));
        for (std::size_t bar = 0; bar < bars.size(); bar += step) {
            candidates.push_back(bar);
            if (bars.size() - bar <= step) {
                break;
            }
        }
        for (std::size_t bar : Thin(candidates, columns, columnWidth, minSpacing)) {
            axis.Ticks.push_back({bar, std::to_string(bar), {}});
        }
        return axis;
    }

    const auto [earliest, latest] = std::minmax_element(
        bars.begin(), bars.end(), [](const BarRecord& a, const BarRecord& b) { return a.Time < b.Time; });
    const double span = static_cast<double>(latest->Time) - static_cast<double>(earliest->Time);
    const Period period = ChoosePeriod(span, maxTicks);
    axis.Title = period.Unit == Period::Kind::Seconds && period.Count < Day ? "time (UTC)" : "date";

    // The first bar counts when it opens a period itself.
    const std::int64_t t0 = bars.front().Time;
    std::int64_t previousKey = PeriodKey(period, t0);
    if (t0 == std::numeric_limits<std::int64_t>::min() || PeriodKey(period, t0 - 1) != previousKey) {
        candidates.push_back(0);
    }
    for (std::size_t i = 1; i < bars.size(); ++i) {
        const std::int64_t key = PeriodKey(period, bars[i].Time);
        if (key != previousKey) {
            candidates.push_back(i);
            previousKey = key;
        }
    }
    if (candidates.empty()) {
        candidates.push_back(0);  // one period only: still say when it was
    }
    axis.Ticks = LabelTimeTicks(bars, Thin(candidates, columns, columnWidth, minSpacing), period);
    return axis;
}

}  // namespace chart
