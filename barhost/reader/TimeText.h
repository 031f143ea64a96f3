// Times as exports write them: dates year-first (2024-03-01, 20240301, 2024.03.01, 2024/03/01),
// month-first or day-first (03/01/2024, 1.3.2024), each optionally with a time of day (T or a space,
// 09:30, 09:30:00, 09:30:00.000, 093000) and a UTC offset (Z, UTC, +01, +0100, +01:00, after a space
// or not); and UNIX epoch seconds or milliseconds.
//
// A parsed time keeps its written form (TimeStyle), so that it can be written back exactly as the
// input wrote it: a naive time stays naive, an offset keeps its offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class DateOrder : std::uint8_t { Unknown, YearFirst, MonthFirst, DayFirst };
enum class EpochUnit : std::uint8_t { Detect, Seconds, Milliseconds };

// What the user said about the times (--date-format, --epoch).
struct TimeRules {
    DateOrder Order = DateOrder::Unknown;   // of a date that does not start with its year
    EpochUnit Epoch = EpochUnit::Detect;    // a time written as a bare integer
};

// "%d/%m/%Y %H:%M" into the order of its date; an error for a pattern outside the small subset
// (%Y, %m, %d in one of the orders Y m d, m d Y, d m Y, then optionally %H:%M or %H:%M:%S).
struct DateFormatParse {
    DateOrder Order = DateOrder::Unknown;
    std::optional<std::string> Error;
};
DateFormatParse ParseDateFormat(std::string_view pattern);

struct TimeStyle {
    enum class Kind : std::uint8_t { Date, EpochSeconds, EpochMilliseconds };
    enum class Clock : std::uint8_t { None, HourMinute, HourMinuteSecond, Compact };
    enum class Offset : std::uint8_t { None, Z, LowerZ, Utc, Hours, HoursMinutes, HoursColonMinutes };

    // The fields every time of a column shares come first, compared as one block; then those a
    // time may leave open.
    Kind Form = Kind::Date;
    char DateSeparator = '-';            // 0 for YYYYMMDD
    char ClockSeparator = 0;             // 'T', 't' or ' ' before the time of day; ',' for two fields
    Clock ClockForm = Clock::None;
    std::uint8_t FractionDigits = 0;     // zeros after the seconds
    char FractionSeparator = '.';
    Offset OffsetForm = Offset::None;
    bool SpaceBeforeOffset = false;
    DateOrder Order = DateOrder::YearFirst;   // Unknown while every date read either way (05/05)
    // Whether a value below 10 has a leading zero; -1 while only values of two digits were seen.
    std::int8_t MonthPadded = -1;
    std::int8_t DayPadded = -1;
    std::int8_t HourPadded = -1;

    bool HasTimeOfDay() const { return ClockForm != Clock::None || Form != Kind::Date; }
    bool HasOffset() const { return OffsetForm != Offset::None; }
    friend bool operator==(const TimeStyle&, const TimeStyle&) = default;
};

// Whether a time of style `bar` is written as `column` writes it; the column learns the padding of
// fields it had not seen below 10 yet.
bool FitStyle(TimeStyle& column, const TimeStyle& bar);

struct TimeParse {
    std::int64_t Local = 0;      // seconds since 1970-01-01 00:00 on the written clock
    std::int32_t Offset = 0;     // seconds east of UTC; the instant is Local - Offset
    TimeStyle Style;
    bool Exact = true;           // written back by FormatTime exactly as it was (not so: "-00:00")
    const char* Problem = nullptr;
    std::size_t At = 0;          // offset in the text where it goes wrong
    std::int64_t Instant() const { return Local - Offset; }
};

// A date or date-time, or an epoch. rules.Order decides a date like 03/04/2024; when it is Unknown,
// the date itself must decide (a value above 12), and the order it decided is in Style.Order.
TimeParse ParseTime(std::string_view text, const TimeRules& rules);

// The time-of-day field of a Date + Time pair (09:30, 09:30:00, 093000), with an optional offset.
TimeParse ParseTimeOfDay(std::string_view text);

// Longest text FormatTime writes.
inline constexpr std::size_t TimeTextMaxLength = 48;
// Writes local (with its offset) in style; returns the end. A Date + Time pair is written as its
// two fields, separated by a comma.
char* FormatTime(char* out, const TimeStyle& style, std::int64_t local, std::int32_t offset);
std::string FormatTimeText(const TimeStyle& style, std::int64_t local, std::int32_t offset);
