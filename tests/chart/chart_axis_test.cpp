// Value ticks, tick labels and the time axis.
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <text/Calendar.h>

#include "chart/TextMetrics.h"
#include "chart/TimeAxis.h"
#include "chart/ValueAxis.h"

namespace {

using chart::FormatTickValue;
using chart::MakeTimeAxis;
using chart::MakeValueScale;
using chart::NiceStep;
using chart::TimeAxis;
using chart::ValueScale;

TEST(NiceStep, RoundsUpToOneTwoOrFiveTimesAPowerOfTen) {
    struct Case {
        double rough, step;
    };
    for (const Case& c :
         {Case{1, 1}, Case{1.01, 2}, Case{2, 2}, Case{3, 5}, Case{5, 5}, Case{7, 10}, Case{0.3, 0.5},
          Case{0.07, 0.1}, Case{0.2, 0.2}, Case{123, 200}, Case{2e-5, 2e-5}, Case{4.5e12, 5e12}}) {
        SCOPED_TRACE(c.rough);
        EXPECT_DOUBLE_EQ(NiceStep(c.rough), c.step);
    }
}

// Ticks are ascending multiples of the step inside the scale, and the scale holds the data.
void ExpectSoundScale(const ValueScale& s, double low, double high) {
    EXPECT_TRUE(std::isfinite(s.Low) && std::isfinite(s.High) && std::isfinite(s.Step));
    EXPECT_LE(s.Low, low);
    EXPECT_GE(s.High, high);
    EXPECT_LT(s.Low, s.High);
    ASSERT_GE(s.Ticks.size(), 2u);
    for (std::size_t i = 0; i < s.Ticks.size(); ++i) {
        EXPECT_GE(s.Ticks[i], s.Low);
        EXPECT_LE(s.Ticks[i], s.High);
        const double k = s.Ticks[i] / s.Step;
        EXPECT_NEAR(k, std::round(k), 1e-6 * std::max(1.0, std::abs(k))) << s.Ticks[i];
        if (i > 0) {
            EXPECT_GT(s.Ticks[i], s.Ticks[i - 1]);
        }
    }
}

TEST(MakeValueScale, GivesAboutTheAskedNumberOfNiceTicksOverTheData) {
    struct Case {
        double low, high;
    };
    constexpr double Max = std::numeric_limits<double>::max();
    for (const Case& c : {Case{2.94, 104.13}, Case{-1234.5, 987.0}, Case{0, 1e-9}, Case{1e15, 1e15 + 3},
                          Case{-Max, Max}, Case{0.001, 0.002}, Case{-250, -15}, Case{-0.4, 2.3}}) {
        for (int target : {4, 8, 10}) {
            SCOPED_TRACE(testing::Message() << c.low << " .. " << c.high << ", " << target << " ticks");
            const ValueScale s = MakeValueScale(c.low, c.high, target);
            ExpectSoundScale(s, c.low, c.high);
            EXPECT_LE(s.Ticks.size(), static_cast<std::size_t>(2 * target + 1));
            EXPECT_GE(s.Ticks.size(), static_cast<std::size_t>(std::max(3, target / 2)));
        }
    }
}

TEST(MakeValueScale, OneValueGetsABandAroundIt) {
    for (double v : {0.0, 42.0, -3e-8, 7e300, 1e-310}) {
        SCOPED_TRACE(v);
        const ValueScale s = MakeValueScale(v, v, 4);
        ExpectSoundScale(s, v, v);
        EXPECT_GT(s.Fraction(v), 0.3);
        EXPECT_LT(s.Fraction(v), 0.7);
    }
}

TEST(FormatTickValue, ShowsAsManyDecimalsAsTheStepNeeds) {
    struct Case {
        double value, step;
        const char* text;
    };
    for (const Case& c : {Case{0, 0.5, "0"}, Case{-0.0, 1, "0"}, Case{10, 5, "10"}, Case{2.5, 0.5, "2.5"},
                          Case{0.25, 0.05, "0.25"}, Case{-1500, 500, "-1500"}, Case{0.3, 0.1, "0.3"},
                          Case{1.5e12, 5e11, "1.5e+12"}, Case{3e-8, 1e-8, "3e-08"}}) {
        EXPECT_EQ(FormatTickValue(c.value, c.step), c.text) << c.value << " step " << c.step;
    }
}

constexpr std::int64_t Day = 86400;
constexpr std::int64_t Hour = 3600;

// Weekday bars at midnight from a day number on, or bars at a fixed step in seconds.
std::vector<BarRecord> WeekdayBars(std::int64_t firstDay, std::size_t count) {
    std::vector<BarRecord> bars;
    for (std::int64_t day = firstDay; bars.size() < count; ++day) {
        if (text::WeekdayFromDays(day) < 5) {
            bars.push_back({1, 1, 1, 1, day * Day});
        }
    }
    return bars;
}

std::vector<BarRecord> SteppedBars(std::int64_t start, std::int64_t step, std::size_t count) {
    std::vector<BarRecord> bars;
    for (std::size_t i = 0; i < count; ++i) {
        bars.push_back({1, 1, 1, 1, start + static_cast<std::int64_t>(i) * step});
    }
    return bars;
}

// Sessions of 5-minute bars from 09:30 to 15:55 on consecutive days from a day number on.
std::vector<BarRecord> SessionBars(std::int64_t firstDay, int days) {
    std::vector<BarRecord> bars;
    for (int d = 0; d < days; ++d) {
        for (const BarRecord& bar : SteppedBars((firstDay + d) * Day + 9 * Hour + 1800, 300, 78)) {
            bars.push_back(bar);
        }
    }
    return bars;
}

std::vector<std::string> Labels(const TimeAxis& axis) {
    std::vector<std::string> out;
    for (const chart::TimeTick& t : axis.Ticks) {
        out.push_back(t.SubLabel.empty() ? t.Label : t.Label + "/" + t.SubLabel);
    }
    return out;
}

constexpr double PlotWidth = 1090;
constexpr double MinSpacing = 75;

TimeAxis AxisOf(const std::vector<BarRecord>& bars, bool hasTime, std::span<const std::int64_t> clock = {},
                std::string_view clockName = "UTC") {
    return MakeTimeAxis({bars, hasTime, clock, clockName}, PlotWidth / static_cast<double>(bars.size()),
                        MinSpacing);
}

// What every axis must be: the first bar labelled, ticks evenly spaced, labels apart.
void ExpectEvenAndApart(const TimeAxis& axis, std::size_t bars) {
    ASSERT_FALSE(axis.Ticks.empty());
    EXPECT_EQ(axis.Ticks.front().Bar, 0u);
    for (std::size_t i = 1; i < axis.Ticks.size(); ++i) {
        EXPECT_EQ(axis.Ticks[i].Bar - axis.Ticks[i - 1].Bar, axis.Step) << i;
    }
    EXPECT_GT(axis.Ticks.back().Bar + axis.Step, bars - 1);  // none left out at the end
    if (axis.Ticks.size() > 1) {
        const double spacing = static_cast<double>(axis.Step) * PlotWidth / static_cast<double>(bars);
        EXPECT_GE(spacing, MinSpacing);
        // Neighbours on each line, centred spacing apart, do not touch.
        for (const bool sub : {false, true}) {
            double lastRight = -1e300;
            for (std::size_t i = 0; i < axis.Ticks.size(); ++i) {
                const std::string& label = sub ? axis.Ticks[i].SubLabel : axis.Ticks[i].Label;
                if (label.empty()) {
                    continue;
                }
                const double half = chart::TextWidth(label, chart::LabelFontSize) / 2;
                const double x = static_cast<double>(i) * spacing;
                EXPECT_GE(x - half, lastRight + chart::TimeLabelGap) << label;
                lastRight = x + half;
            }
        }
    }
}

TEST(MakeTimeAxis, EveryKthBarFromTheFirstWithTheDateOrTimeAndItsContextWhereItChanges) {
    const std::int64_t monday = 11386;  // 2001-03-05
    const std::vector<BarRecord> minutes = SteppedBars(monday * Day + 14 * Hour + 1800, 60, 390);
    std::vector<std::int64_t> eastern;  // the same minutes on a clock five hours behind UTC
    for (const BarRecord& bar : minutes) {
        eastern.push_back(bar.Time - 5 * Hour);
    }
    struct Case {
        const char* what;
        std::vector<BarRecord> bars;
        std::span<const std::int64_t> clock;
        std::string_view clockName;
        const char* title;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"one daily bar", WeekdayBars(monday, 1), {}, "UTC", "date", {"Mar 5/2001"}},
        {"one intraday bar",
         SteppedBars(monday * Day + 14 * Hour + 1800, 60, 1),
         {},
         "UTC",
         "time (UTC)",
         {"14:30/2001-03-05"}},
        // Weekends take no room: every bar gets its label.
        {"ten days",
         WeekdayBars(monday, 10),
         {},
         "UTC",
         "date",
         {"Mar 5/2001", "Mar 6", "Mar 7", "Mar 8", "Mar 9", "Mar 12", "Mar 13", "Mar 14", "Mar 15",
          "Mar 16"}},
        // Four trading weeks apart; the year under the first tick and where it changes.
        {"a year of days",
         WeekdayBars(11227, 250),
         {},
         "UTC",
         "date",
         {"Sep 27/2000", "Oct 25", "Nov 22", "Dec 20", "Jan 17/2001", "Feb 14", "Mar 14", "Apr 11", "May 9",
          "Jun 6", "Jul 4", "Aug 1", "Aug 29"}},
        // A session of minute bars, half an hour apart.
        {"minutes in UTC",
         minutes,
         {},
         "UTC",
         "time (UTC)",
         {"14:30/2001-03-05", "15:00", "15:30", "16:00", "16:30", "17:00", "17:30", "18:00", "18:30", "19:00",
          "19:30", "20:00", "20:30"}},
        // The same bars on the input's own clock, which the title names.
        {"minutes on an exchange's clock",
         minutes,
         eastern,
         "UTC-05:00",
         "time (UTC-05:00)",
         {"09:30/2001-03-05", "10:00", "10:30", "11:00", "11:30", "12:00", "12:30", "13:00", "13:30", "14:00",
          "14:30", "15:00", "15:30"}},
        {"naive times",
         minutes,
         eastern,
         "",
         "time",
         {"09:30/2001-03-05", "10:00", "10:30", "11:00", "11:30", "12:00", "12:30", "13:00", "13:30", "14:00",
          "14:30", "15:00", "15:30"}},
        // Two sessions of 5-minute bars: hourly, and the new date under the first tick of its day.
        {"two sessions",
         SessionBars(monday, 2),
         {},
         "UTC",
         "time (UTC)",
         {"09:30/2001-03-05", "10:30", "11:30", "12:30", "13:30", "14:30", "15:30", "10:00/2001-03-06",
          "11:00", "12:00", "13:00", "14:00", "15:00"}},
        // Seconds across midnight.
        {"seconds",
         SteppedBars(monday * Day - 30, 1, 60),
         {},
         "UTC",
         "time (UTC)",
         {"23:59:30/2001-03-04", "23:59:35", "23:59:40", "23:59:45", "23:59:50", "23:59:55",
          "00:00:00/2001-03-05", "00:00:05", "00:00:10", "00:00:15", "00:00:20", "00:00:25"}},
        // Daily bars stamped at the close: ticks days apart still say dates.
        {"daily bars at 16:00",
         SteppedBars(monday * Day + 16 * Hour, Day, 30),
         {},
         "UTC",
         "date",
         {"Mar 5/2001", "Mar 8", "Mar 11", "Mar 14", "Mar 17", "Mar 20", "Mar 23", "Mar 26", "Mar 29",
          "Apr 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TimeAxis axis = AxisOf(c.bars, true, c.clock, c.clockName);
        EXPECT_EQ(axis.Title, c.title);
        EXPECT_EQ(Labels(axis), c.labels);
        ExpectEvenAndApart(axis, c.bars.size());
    }
}

TEST(MakeTimeAxis, IntradayAxesMarkWhereEachNewDayStarts) {
    const std::int64_t monday = 11386;
    std::vector<BarRecord> shortDay = SessionBars(monday, 1);  // 78 bars, 2 bars, 78 bars
    shortDay.push_back({1, 1, 1, 1, (monday + 1) * Day + 15 * Hour});
    shortDay.push_back({1, 1, 1, 1, (monday + 1) * Day + 16 * Hour});
    for (const BarRecord& bar : SessionBars(monday + 2, 1)) {
        shortDay.push_back(bar);
    }
    struct Case {
        const char* what;
        std::vector<BarRecord> bars;
        std::vector<std::size_t> starts;
    };
    const Case cases[] = {
        {"one session", SessionBars(monday, 1), {}},
        {"three sessions", SessionBars(monday, 3), {78, 156}},
        {"across midnight", SteppedBars(monday * Day - 30, 1, 60), {30}},
        {"daily data", WeekdayBars(monday, 10), {}},  // dates say it already
        // The third day starts two bars after the second, too close for a separator of its own.
        {"a short day between sessions", shortDay, {78}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AxisOf(c.bars, true).DayStarts, c.starts);
    }
}

TEST(MakeTimeAxis, ManyBarsStayEvenAndApart) {
    struct Case {
        const char* what;
        std::vector<BarRecord> bars;
        bool hasTime;
        std::size_t step;
    };
    std::vector<BarRecord> jumping;  // out of order: a different day at nearly every bar
    for (std::int64_t i = 0; i < 100'000; ++i) {
        jumping.push_back({1, 1, 1, 1, (i % 2 == 0 ? i : 100'000 - i) * Day});
    }
    const Case cases[] = {
        {"decades of days", WeekdayBars(5480, 5550), true, 500},
        {"a million minutes", SteppedBars(10957 * Day, 60, 1'000'000), true, 100'000},
        {"times out of order", jumping, true, 10'000},
        {"bar numbers", std::vector<BarRecord>(5550, BarRecord{1, 1, 1, 1, 0}), false, 500},
        {"extreme times", SteppedBars(std::numeric_limits<std::int64_t>::min(), 1'000'000'000'000'000, 18),
         true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TimeAxis axis = AxisOf(c.bars, c.hasTime);
        EXPECT_EQ(axis.Step, c.step);
        ExpectEvenAndApart(axis, c.bars.size());
    }
    const TimeAxis numbers = AxisOf(std::vector<BarRecord>(5550, BarRecord{1, 1, 1, 1, 0}), false);
    EXPECT_EQ(numbers.Title, "bar");
    EXPECT_EQ(Labels(numbers), (std::vector<std::string>{"0", "500", "1000", "1500", "2000", "2500", "3000",
                                                         "3500", "4000", "4500", "5000", "5500"}));
}

}  // namespace
