// Value ticks, tick labels and the time axis.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <text/Calendar.h>

#include "TimeAxis.h"
#include "ValueAxis.h"

namespace {

using chart::ColumnMap;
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
    for (const Case& c : {Case{1, 1}, Case{1.01, 2}, Case{2, 2}, Case{3, 5}, Case{5, 5}, Case{7, 10},
                          Case{0.3, 0.5}, Case{0.07, 0.1}, Case{0.2, 0.2}, Case{123, 200},
                          Case{2e-5, 2e-5}, Case{4.5e12, 5e12}}) {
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

// Weekday bars at midnight UTC from a day number on, or bars at a fixed step in seconds.
std::vector<BarRecord> WeekdayBars(std::int64_t firstDay, std::size_t count) {
    std::vector<BarRecord> bars;
    for (std::int64_t day = firstDay; bars.size() < count; ++day) {
        const std::int64_t weekday = ((day % 7) + 7 + 3) % 7;  // 0 = Monday
        if (weekday < 5) {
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

std::vector<std::string> Labels(const TimeAxis& axis) {
    std::vector<std::string> out;
    for (const chart::TimeTick& t : axis.Ticks) {
        out.push_back(t.SubLabel.empty() ? t.Label : t.Label + "/" + t.SubLabel);
    }
    return out;
}

TimeAxis AxisOf(const std::vector<BarRecord>& bars, bool hasTime) {
    const ColumnMap columns(bars.size(), 1090);
    return MakeTimeAxis(bars, hasTime, columns, 1090.0 / static_cast<double>(columns.Columns()), 75);
}

TEST(MakeTimeAxis, DailyDataOverDecadesIsLabelledByYearAtTheFirstBarOfTheYear) {
    const std::vector<BarRecord> bars = WeekdayBars(5480, 5550);  // 1985-01-02 onwards, about 21 years
    const TimeAxis axis = AxisOf(bars, true);
    EXPECT_EQ(axis.Title, "date");
    EXPECT_EQ(Labels(axis), (std::vector<std::string>{"1986", "1988", "1990", "1992", "1994", "1996", "1998",
                                                      "2000", "2002", "2004", "2006"}));
    for (const chart::TimeTick& t : axis.Ticks) {
        const text::CivilDate before = text::CivilFromDays(bars[t.Bar - 1].Time / Day);
        const text::CivilDate at = text::CivilFromDays(bars[t.Bar].Time / Day);
        EXPECT_NE(before.Year, at.Year);
    }
}

TEST(MakeTimeAxis, ShorterSpansGetMonthsDaysOrTimesWithTheirContextWhereItChanges) {
    struct Case {
        const char* what;
        std::vector<BarRecord> bars;
        const char* title;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        // 2000-09-27 onwards, a year of trading days: every other month counted from January, the
        // year under the first tick and under January.
        {"a year of days", WeekdayBars(11227, 250), "date",
         {"Nov/2000", "Jan/2001", "Mar", "May", "Jul", "Sep"}},
        // Two weeks of trading days from Monday 2001-03-05: every day, weekends take no room.
        {"ten days", WeekdayBars(11386, 10), "date",
         {"Mar 5/2001", "Mar 6", "Mar 7", "Mar 8", "Mar 9", "Mar 12", "Mar 13", "Mar 14", "Mar 15", "Mar 16"}},
        // A session of minute bars from 2001-03-05 09:30 UTC: full hours, the date under the first.
        {"minutes", SteppedBars(11386 * Day + 9 * 3600 + 1800, 60, 390), "time (UTC)",
         {"10:00/2001-03-05", "11:00", "12:00", "13:00", "14:00", "15:00"}},
        // Seconds across midnight: the new date shows under the first tick of the new day.
        {"seconds", SteppedBars(11386 * Day - 30, 1, 60), "time (UTC)",
         {"23:59:30/2001-03-04", "23:59:40", "23:59:50", "00:00:00/2001-03-05", "00:00:10", "00:00:20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TimeAxis axis = AxisOf(c.bars, true);
        EXPECT_EQ(axis.Title, c.title);
        EXPECT_EQ(Labels(axis), c.labels);
    }
}

TEST(MakeTimeAxis, WithoutTimesTicksCountBarsInNiceSteps) {
    const std::vector<BarRecord> bars(5550, BarRecord{1, 1, 1, 1, 0});
    const TimeAxis axis = AxisOf(bars, false);
    EXPECT_EQ(axis.Title, "bar");
    EXPECT_EQ(Labels(axis), (std::vector<std::string>{"0", "1000", "2000", "3000", "4000", "5000"}));
}

TEST(MakeTimeAxis, LabelsStayApartEvenWhenTimesJumpAround) {
    // Times out of order make a period change at nearly every bar; labels must still not crowd.
    std::vector<BarRecord> bars;
    for (std::int64_t i = 0; i < 100'000; ++i) {
        bars.push_back({1, 1, 1, 1, (i % 2 == 0 ? i : 100'000 - i) * Day});
    }
    const ColumnMap columns(bars.size(), 1090);
    const TimeAxis axis = MakeTimeAxis(bars, true, columns, 1.0, 90);
    ASSERT_GE(axis.Ticks.size(), 2u);
    EXPECT_LE(axis.Ticks.size(), 1090u / 90 + 1);
    for (std::size_t i = 1; i < axis.Ticks.size(); ++i) {
        EXPECT_GE(columns.ColumnOf(axis.Ticks[i].Bar) - columns.ColumnOf(axis.Ticks[i - 1].Bar), 90u);
    }
}

}  // namespace
