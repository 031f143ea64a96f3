// The civil calendar: known dates, and every day over twelve thousand years there and back.
#include <cstdint>

#include <gtest/gtest.h>

#include <text/Calendar.h>

namespace {

using text::CivilDate;

TEST(Calendar, KnownDates) {
    struct Case {
        std::int64_t days;
        CivilDate date;
        int weekday;  // 0 = Monday
    };
    // The two dates in year 0 pin its leap day: from -719528 to -719468 is 60 days, January's 31
    // plus 29. Dates before 1582-10-15 follow the Gregorian rules too.
    for (const Case& c :
         {Case{0, {1970, 1, 1}, 3}, Case{-1, {1969, 12, 31}, 2}, Case{11016, {2000, 2, 29}, 1},
          Case{11017, {2000, 3, 1}, 2}, Case{5480, {1985, 1, 2}, 2}, Case{-719468, {0, 3, 1}, 2},
          Case{-719528, {0, 1, 1}, 5}, Case{19722, {2023, 12, 31}, 6}, Case{2932896, {9999, 12, 31}, 4},
          Case{-141427, {1582, 10, 15}, 4}}) {
        const CivilDate date = text::CivilFromDays(c.days);
        EXPECT_EQ(date, c.date) << c.days << ": " << date.Year << "-" << date.Month << "-" << date.Day;
        EXPECT_EQ(text::DaysFromCivil(c.date.Year, c.date.Month, c.date.Day), c.days) << c.days;
        EXPECT_EQ(text::WeekdayFromDays(c.days), c.weekday) << c.days;
    }
}

TEST(Calendar, EveryDayRoundTripsAndFollowsTheDayBefore) {
    // From 2000 BC to 10000 AD: each date is the day after the previous one by the month lengths.
    const std::int64_t first = text::DaysFromCivil(-2000, 1, 1);
    const std::int64_t last = text::DaysFromCivil(10000, 12, 31);
    CivilDate expected{-2000, 1, 1};
    for (std::int64_t days = first; days <= last; ++days) {
        const CivilDate date = text::CivilFromDays(days);
        // Asserted, since one slip could otherwise be reported again for each of the millions of
        // days after it.
        ASSERT_EQ(date, expected) << days;
        ASSERT_EQ(text::DaysFromCivil(date.Year, date.Month, date.Day), days);
        ASSERT_EQ(text::WeekdayFromDays(days), (text::WeekdayFromDays(days - 1) + 1) % 7) << days;
        // Carries day into month into year: after 1999-12-31 the day becomes 32, then the month
        // 13, giving 2000-01-01. Year 0 follows -1 like any other.
        if (++expected.Day > text::DaysInMonth(expected.Year, expected.Month)) {
            expected.Day = 1;
            if (++expected.Month > 12) {
                expected.Month = 1;
                ++expected.Year;
            }
        }
    }
}

TEST(Calendar, LeapYearsAndMonthLengths) {
    EXPECT_TRUE(text::IsLeapYear(2000));
    EXPECT_TRUE(text::IsLeapYear(2024));
    // Year 0 divides by 400, and -4 by 4 but not by 100, so the rule has to hold at and below
    // zero.
    EXPECT_TRUE(text::IsLeapYear(0));
    EXPECT_TRUE(text::IsLeapYear(-4));
    EXPECT_FALSE(text::IsLeapYear(1900));
    EXPECT_FALSE(text::IsLeapYear(2023));
    EXPECT_EQ(text::DaysInMonth(2024, 2), 29);
    EXPECT_EQ(text::DaysInMonth(2100, 2), 28);
    EXPECT_EQ(text::DaysInMonth(2023, 4), 30);
}

TEST(Calendar, SplitDaysRoundsTowardThePast) {
    struct Case {
        std::int64_t seconds, days, second;
    };
    // C++ division truncates towards zero, so -1 / 86400 is 0 with remainder -1; the split has to
    // give day -1, second 86399. Exact multiples such as -86400 need no correction. INT64_MIN is
    // no multiple, so its expected day is one less than the quotient and its second is the
    // remainder plus 86400.
    for (const Case& c :
         {Case{0, 0, 0}, Case{86399, 0, 86399}, Case{86400, 1, 0}, Case{-1, -1, 86399}, Case{-86400, -1, 0},
          Case{-86401, -2, 86399}, Case{INT64_MIN, INT64_MIN / 86400 - 1, INT64_MIN % 86400 + 86400},
          Case{INT64_MAX, INT64_MAX / 86400, INT64_MAX % 86400}}) {
        const text::DayTime split = text::SplitDays(c.seconds);
        EXPECT_EQ(split.Days, c.days) << c.seconds;
        EXPECT_EQ(split.Second, c.second) << c.seconds;
        EXPECT_GE(split.Second, 0);
        EXPECT_LT(split.Second, 86400);
    }
}

}  // namespace
