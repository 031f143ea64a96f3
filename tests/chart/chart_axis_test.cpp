// Value ticks, tick labels and the time axis.
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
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
using chart::TimeLevels;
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
    // For data from -Max to Max the difference High - Low overflows to infinity, and a step taken
    // straight from it would too. The two checks below then leave the data's own ends as the only
    // finite answer.
    EXPECT_TRUE(std::isfinite(s.Low) && std::isfinite(s.High) && std::isfinite(s.Step));
    EXPECT_LE(s.Low, low);
    EXPECT_GE(s.High, high);
    EXPECT_LT(s.Low, s.High);
    // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
    ASSERT_GE(s.Ticks.size(), 2u);
    for (std::size_t i = 0; i < s.Ticks.size(); ++i) {
        EXPECT_GE(s.Ticks[i], s.Low);
        EXPECT_LE(s.Ticks[i], s.High);
        const double k = s.Ticks[i] / s.Step;
        // A division of doubles seldom lands on a whole number exactly: 0.3 / 0.1 gives
        // 2.9999999999999996. The slack is 1e-6 for quotients up to 1 and grows in proportion
        // beyond that.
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
        for (const double height : {180.0, 360.0, 450.0}) {
            SCOPED_TRACE(testing::Message() << c.low << " .. " << c.high << ", " << height << " px");
            const int target = static_cast<int>(height / chart::PixelsPerValueTick);
            const ValueScale s = MakeValueScale(c.low, c.high, height);
            ExpectSoundScale(s, c.low, c.high);
            EXPECT_LE(s.Ticks.size(), static_cast<std::size_t>(2 * target + 1));
            EXPECT_GE(s.Ticks.size(), static_cast<std::size_t>(std::max(3, target / 2)));
        }
    }
}

// However tall the pane and however extreme the values, at least two ticks are labelled, each clear
// of the pane's edges, where labels would run into the next pane.
TEST(MakeValueScale, EveryPaneHasTwoLabelledTicksClearOfItsEdges) {
    constexpr double Max = std::numeric_limits<double>::max();
    constexpr double Min = std::numeric_limits<double>::denorm_min();
    struct Case {
        double low, high;
    };
    for (const Case& c :
         {Case{-Max, Max}, Case{Max, Max}, Case{-Max, -Max}, Case{Max / 3, Max}, Case{0, Min}, Case{1e9, 1e9},
          Case{3.08, 1e9}, Case{-1e-300, 1e-300}, Case{0, 0}, Case{1e15, 1e15 + 2}}) {
        for (const double height : {20.0, 45.0, 60.0, 200.0, 600.0}) {
            SCOPED_TRACE(testing::Message() << c.low << " .. " << c.high << ", " << height << " px");
            const ValueScale s = MakeValueScale(c.low, c.high, height);
            ExpectSoundScale(s, c.low, c.high);
            for (const double tick : s.Ticks) {
                const double y = s.Fraction(tick) * height;
                EXPECT_GE(y, chart::EdgeClearance - 1e-6) << tick;
                EXPECT_LE(y, height - chart::EdgeClearance + 1e-6) << tick;
            }
            std::vector<std::string> labels;
            for (const double tick : s.Ticks) {
                labels.push_back(FormatTickValue(tick, s.Step));
            }
            EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), labels.size())
                << "labels that say the same";
        }
    }
}

TEST(MakeValueScale, OneValueGetsABandAroundIt) {
    for (double v : {0.0, 42.0, -3e-8, 7e300, 1e-310}) {
        SCOPED_TRACE(v);
        const ValueScale s = MakeValueScale(v, v, 180);
        ExpectSoundScale(s, v, v);
        EXPECT_GT(s.Fraction(v), 0.3);
        EXPECT_LT(s.Fraction(v), 0.7);
    }
}

TEST(FormatTickValue, ShowsAsManyDecimalsAsTheStepNeedsWithThousandsGroupedAndLargeValuesShortened) {
    struct Case {
        double value, step;
        const char* text;
    };
    for (const Case& c : {Case{0, 0.5, "0"}, Case{-0.0, 1, "0"}, Case{10, 5, "10"}, Case{2.5, 0.5, "2.5"},
                          Case{0.25, 0.05, "0.25"}, Case{-1500, 500, "-1,500"}, Case{0.3, 0.1, "0.3"},
                          Case{12500.5, 0.5, "12,500.5"}, Case{999999, 1, "999,999"},
                          Case{1000000, 100, "1,000,000"}, Case{8e8, 2e8, "800M"}, Case{-2.5e6, 5e5, "-2.5M"},
                          Case{1.25e9, 5e7, "1.25B"}, Case{3e12, 1e12, "3T"}, Case{1.5e15, 5e14, "1.5e+15"},
                          Case{3e-8, 1e-8, "3e-08"}, Case{0.0003, 0.0001, "0.0003"}}) {
        EXPECT_EQ(FormatTickValue(c.value, c.step), c.text) << c.value << " step " << c.step;
    }
}

constexpr std::int64_t Day = 86400;
constexpr std::int64_t Hour = 3600;

// Weekday bars at midnight from a day number on, or bars at a fixed step in seconds.
std::vector<BarRecord> WeekdayBars(std::int64_t firstDay, std::size_t count) {
    std::vector<BarRecord> bars;
    for (std::int64_t day = firstDay; bars.size() < count; ++day) {
        // Weekday numbers below 5 are Monday to Friday. The loop counts bars and not days, so
        // skipped weekends do not shorten the result: ten bars from Monday March 5 end on Friday
        // March 16.
        if (text::WeekdayFromDays(day) < 5) {
            bars.push_back({1, 1, 1, 1, day * Day});
        }
    }
    return bars;
}

std::vector<BarRecord> SteppedBars(std::int64_t start, std::int64_t step, std::size_t count) {
    std::vector<BarRecord> bars;
    for (std::size_t i = 0; i < count; ++i) {
        // The index is made signed before it is multiplied, so that a negative start, such as the
        // smallest 64-bit time used below, is added to in signed arithmetic.
        bars.push_back({1, 1, 1, 1, start + static_cast<std::int64_t>(i) * step});
    }
    return bars;
}

// Sessions of 5-minute bars from 09:30 to 15:55 on consecutive days from a day number on.
std::vector<BarRecord> SessionBars(std::int64_t firstDay, int days) {
    std::vector<BarRecord> bars;
    for (int d = 0; d < days; ++d) {
        // 78 bars of 300 seconds: the last one starts 77 * 5 = 385 minutes after 09:30, at 15:55.
        for (const BarRecord& bar : SteppedBars((firstDay + d) * Day + 9 * Hour + 1800, 300, 78)) {
            bars.push_back(bar);
        }
    }
    return bars;
}

std::vector<std::string> Labels(const TimeAxis& axis) {
    std::vector<std::string> out;
    for (const chart::TimeTick& t : axis.Ticks) {
        // Joins the two lines of a tick with a slash, so one string shows both the label and
        // whether a context line stands under it: "Mar 5/2001" has one, "Mar 6" has none.
        out.push_back(t.SubLabel.empty() ? t.Label : t.Label + "/" + t.SubLabel);
    }
    return out;
}

std::vector<std::int64_t> TimesOf(const std::vector<BarRecord>& bars,
                                  std::span<const std::int64_t> clock = {}) {
    return chart::AxisTimes({bars, true, clock});
}

constexpr double PlotWidth = 1060;

TimeAxis AxisOf(const std::vector<BarRecord>& bars, std::span<const std::int64_t> clock = {},
                std::string_view clockName = "UTC", std::size_t first = 0, std::size_t end = 0,
                double width = PlotWidth) {
    end = end == 0 ? bars.size() : end;
    return MakeTimeAxis(TimesOf(bars, clock), bars.size(), clockName, first, end,
                        width / static_cast<double>(end - first));
}

// What every axis must be: ticks ascending inside the view, each on the first bar at or after a
// boundary of the period it names, and labels on each line clear of each other by TimeLabelGap.
void ExpectSoundAxis(const TimeAxis& axis, std::span<const std::int64_t> times, std::size_t first,
                     std::size_t end, double pixelsPerBar) {
    ASSERT_FALSE(axis.Ticks.empty());
    for (std::size_t i = 0; i < axis.Ticks.size(); ++i) {
        const chart::TimeTick& tick = axis.Ticks[i];
        EXPECT_GE(tick.Bar, first);
        EXPECT_LT(tick.Bar, end);
        if (i > 0) {
            EXPECT_GT(tick.Bar, axis.Ticks[i - 1].Bar);
        }
        if (!times.empty() && tick.Bar > 0) {
            // The level's period changes between the bar before and this one: the first boundary
            // after the bar before is no later than this bar.
            const TimeAxis one = MakeTimeAxis(times.subspan(tick.Bar - 1, 2), 2, "", 1, 2, 1e6);
            ASSERT_FALSE(one.Ticks.empty()) << tick.Label;
            EXPECT_GE(one.Ticks.front().Level, tick.Level) << tick.Label;
        }
    }
    for (const bool sub : {false, true}) {
        double lastRight = -1e300;
        for (const chart::TimeTick& tick : axis.Ticks) {
            const std::string& label = sub ? tick.SubLabel : tick.Label;
            if (label.empty()) {
                continue;
            }
            const double half = chart::TextWidth(label, chart::LabelFontSize) / 2;
            const double x = static_cast<double>(tick.Bar - first) * pixelsPerBar;
            EXPECT_GE(x - half + 1e-9, lastRight + chart::TimeLabelGap) << label;
            lastRight = x + half;
        }
    }
}

TEST(MakeTimeAxis, TicksOnCalendarAndClockBoundariesSayThePeriodTheyStart) {
    const std::int64_t monday = 11386;  // 2001-03-05
    const std::vector<BarRecord> minutes = SteppedBars(monday * Day + 14 * Hour + 1800, 60, 390);
    std::vector<std::int64_t> eastern;  // the same minutes on a clock five hours behind UTC
    for (const BarRecord& bar : minutes) {
        eastern.push_back(bar.Time - 5 * Hour);
    }
    std::vector<BarRecord> gappy = minutes;  // five minutes missing at 15:00
    gappy.erase(gappy.begin() + 30, gappy.begin() + 35);
    struct Case {
        const char* what;
        std::vector<BarRecord> bars;
        std::span<const std::int64_t> clock;
        std::string_view clockName;
        const char* title;
        std::vector<std::string> labels;
        double width = PlotWidth;
    };
    const Case cases[] = {
        {"one daily bar", WeekdayBars(monday, 1), {}, "UTC", "date", {"5/Mar 2001"}},
        // The first bar opens its day.
        {"one intraday bar",
         SteppedBars(monday * Day + 14 * Hour + 37 * 60 + 12, 60, 1),
         {},
         "UTC",
         "date",
         {"5/Mar 2001"}},
        // Weekends take no room: every bar gets its label, the month and year under the first.
        {"ten days",
         WeekdayBars(monday, 10),
         {},
         "UTC",
         "date",
         {"5/Mar 2001", "6", "7", "8", "9", "12", "13", "14", "15", "16"}},
        // Months, the year under the first, and the new year by its number.
        {"a year of days",
         WeekdayBars(11227, 250),
         {},
         "UTC",
         "date",
         {"Oct/2000", "Nov", "Dec", "2001", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep"}},
        {"decades of days",
         WeekdayBars(5480, 5550),
         {},
         "UTC",
         "date",
         {"1986", "1987", "1988", "1989", "1990", "1991", "1992", "1993", "1994", "1995", "1996",
          "1997", "1998", "1999", "2000", "2001", "2002", "2003", "2004", "2005", "2006"}},
        {"decades of days, narrow",
         WeekdayBars(5480, 5550),
         {},
         "UTC",
         "date",
         {"1990", "1995", "2000", "2005"},
         228},
        // A session of minute bars on round half hours, the date under the first tick.
        {"minutes in UTC",
         minutes,
         {},
         "UTC",
         "time (UTC)",
         {"5/2001-03-05", "15:00", "15:30", "16:00", "16:30", "17:00", "17:30", "18:00", "18:30", "19:00",
          "19:30", "20:00", "20:30"}},
        // Five missing minutes move no tick off the clock.
        {"minutes with a gap",
         gappy,
         {},
         "UTC",
         "time (UTC)",
         {"5/2001-03-05", "15:05", "15:30", "16:00", "16:30", "17:00", "17:30", "18:00", "18:30", "19:00",
          "19:30", "20:00", "20:30"}},
        // The same bars on the input's own clock, which the title names.
        {"minutes on an exchange's clock",
         minutes,
         eastern,
         "UTC-05:00",
         "time (UTC-05:00)",
         {"5/2001-03-05", "10:00", "10:30", "11:00", "11:30", "12:00", "12:30", "13:00", "13:30", "14:00",
          "14:30", "15:00", "15:30"}},
        {"naive times",
         minutes,
         eastern,
         "",
         "time",
         {"5/2001-03-05", "10:00", "10:30", "11:00", "11:30", "12:00", "12:30", "13:00", "13:30", "14:00",
          "14:30", "15:00", "15:30"}},
        // Two sessions of 5-minute bars: hours, each day at its session's first bar with its date.
        {"two sessions",
         SessionBars(monday, 2),
         {},
         "UTC",
         "time (UTC)",
         {"5/2001-03-05", "10:00", "11:00", "12:00", "13:00", "14:00", "15:00", "6/2001-03-06", "10:00",
          "11:00", "12:00", "13:00", "14:00", "15:00"}},
        // Seconds across midnight.
        {"seconds",
         SteppedBars(monday * Day - 30, 1, 60),
         {},
         "UTC",
         "time (UTC)",
         {"4/2001-03-04", "23:59:35", "23:59:40", "23:59:45", "23:59:50", "23:59:55", "5/2001-03-05",
          "00:00:05", "00:00:10", "00:00:15", "00:00:20", "00:00:25"}},
        // Daily bars stamped at the close still say days.
        {"daily bars at 16:00",
         SteppedBars(monday * Day + 16 * Hour, Day, 30),
         {},
         "UTC",
         "date",
         {"5/Mar 2001", "6",  "7",  "8",  "9",  "10", "11", "12", "13", "14", "15", "16", "17",  "18", "19",
          "20",         "21", "22", "23", "24", "25", "26", "27", "28", "29", "30", "31", "Apr", "2",  "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TimeAxis axis = AxisOf(c.bars, c.clock, c.clockName, 0, 0, c.width);
        EXPECT_EQ(axis.Title, c.title);
        EXPECT_EQ(Labels(axis), c.labels);
        ExpectSoundAxis(axis, TimesOf(c.bars, c.clock), 0, c.bars.size(),
                        c.width / static_cast<double>(c.bars.size()));
    }
}

// A view into the bars ticks them as the bars it shows, where the periods' boundaries are, with the
// context under its first tick.
TEST(MakeTimeAxis, AViewTicksItsOwnBarsOnTheSameBoundaries) {
    const std::vector<BarRecord> minutes = SteppedBars(10957 * Day, 60, 20'000);  // from 2000-01-01
    const std::size_t day = 1440 * 3;                                             // 2000-01-04
    EXPECT_EQ(Labels(AxisOf(minutes, {}, "UTC", day + 600, day + 840)),
              (std::vector<std::string>{"10:00/2000-01-04", "10:15", "10:30", "10:45", "11:00", "11:15",
                                        "11:30", "11:45", "12:00", "12:15", "12:30", "12:45", "13:00",
                                        "13:15", "13:30", "13:45"}));
    EXPECT_EQ(Labels(AxisOf(minutes, {}, "UTC", day, day + 1440)),
              (std::vector<std::string>{"4/2000-01-04", "02:00", "04:00", "06:00", "08:00", "10:00", "12:00",
                                        "14:00", "16:00", "18:00", "20:00", "22:00"}));
    // Panned by a few bars, the same ticks stay on the same bars.
    const TimeAxis a = AxisOf(minutes, {}, "UTC", day + 600, day + 840);
    const TimeAxis b = AxisOf(minutes, {}, "UTC", day + 607, day + 847);
    ASSERT_GE(a.Ticks.size(), 2u);
    EXPECT_EQ(b.Ticks[0].Bar, a.Ticks[1].Bar);
    EXPECT_EQ(b.Ticks[0].Label, a.Ticks[1].Label);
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
        EXPECT_EQ(AxisOf(c.bars).DayStarts, c.starts);
    }
}

TEST(MakeTimeAxis, ManyBarsAndOddTimesStaySound) {
    struct Case {
        const char* what;
        std::vector<BarRecord> bars;
    };
    std::vector<BarRecord> jumping;  // out of order: a different day at nearly every bar
    for (std::int64_t i = 0; i < 100'000; ++i) {
        jumping.push_back({1, 1, 1, 1, (i % 2 == 0 ? i : 100'000 - i) * Day});
    }
    const Case cases[] = {
        {"a million minutes", SteppedBars(10957 * Day, 60, 1'000'000)},
        {"times out of order", jumping},
        {"extreme times", SteppedBars(std::numeric_limits<std::int64_t>::min(), 1'000'000'000'000'000, 18)},
        {"a century apart", SteppedBars(-2208988800, 3155760000, 3)},
        {"before 1970", SteppedBars(-2208988800, Day, 460)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const double width : {228.0, 1060.0}) {
            const TimeAxis axis = AxisOf(c.bars, {}, "UTC", 0, 0, width);
            ExpectSoundAxis(axis, TimesOf(c.bars), 0, c.bars.size(),
                            width / static_cast<double>(c.bars.size()));
        }
    }
    EXPECT_EQ(Labels(AxisOf(SteppedBars(10957 * Day, 60, 1'000'000))).front(), "2000");
}

TEST(MakeTimeAxis, WithoutTimesCountsBarsInRoundSteps) {
    const std::size_t bars = 5550;
    const TimeAxis numbers = MakeTimeAxis({}, bars, "", 0, bars, PlotWidth / static_cast<double>(bars));
    EXPECT_EQ(numbers.Title, "bar");
    EXPECT_EQ(Labels(numbers),
              (std::vector<std::string>{"0", "500", "1,000", "1,500", "2,000", "2,500", "3,000", "3,500",
                                        "4,000", "4,500", "5,000", "5,500"}));
    ExpectSoundAxis(numbers, {}, 0, bars, PlotWidth / static_cast<double>(bars));
    const TimeAxis view = MakeTimeAxis({}, bars, "", 1003, 1011, 100);
    EXPECT_EQ(Labels(view), (std::vector<std::string>{"1,003", "1,004", "1,005", "1,006", "1,007", "1,008",
                                                      "1,009", "1,010"}));
}

}  // namespace
