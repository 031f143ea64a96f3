// The proleptic Gregorian calendar on days counted from 1970-01-01, and seconds split into days.
// Exact for the day of any 64-bit count of seconds; constexpr and allocation-free,
// since readers call it once per bar.
#pragma once

#include <cstdint>

namespace text {

inline constexpr std::int64_t SecondsPerDay = 86400;

// a / b rounded toward minus infinity; b > 0.
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return a % b < 0 ? q - 1 : q;
}

struct CivilDate {
    std::int64_t Year = 1970;
    int Month = 1;  // 1..12
    int Day = 1;    // 1..31
    friend constexpr bool operator==(const CivilDate&, const CivilDate&) = default;
};

constexpr bool IsLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

constexpr int DaysInMonth(std::int64_t year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a date; month 1..12 and day 1..31 (not checked against the month).
// Counts 400-year eras from 0000-03-01, so that a leap day falls at the end of its year.
constexpr std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

constexpr CivilDate CivilFromDays(std::int64_t days) {
    const std::int64_t z = days + 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 = March
    CivilDate date;
    date.Day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    date.Month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    date.Year = yearOfEra + era * 400 + (date.Month <= 2 ? 1 : 0);
    return date;
}

// 0 for Monday to 6 for Sunday; 1970-01-01 was a Thursday.
constexpr int WeekdayFromDays(std::int64_t days) {
    return static_cast<int>(days + 3 - FloorDiv(days + 3, 7) * 7);
}

// Seconds since 1970-01-01 00:00 as a day and the second within it (0..86399).
struct DayTime {
    std::int64_t Days = 0;
    std::int64_t Second = 0;
};
constexpr DayTime SplitDays(std::int64_t seconds) {
    // By the remainder, not by days * SecondsPerDay, which overflows for the first day of int64.
    const std::int64_t second = seconds % SecondsPerDay;
    return second < 0 ? DayTime{seconds / SecondsPerDay - 1, second + SecondsPerDay}
                      : DayTime{seconds / SecondsPerDay, second};
}

}  // namespace text
