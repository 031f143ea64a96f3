// Times as exports write them: dates year-first (2024-03-01, 20240301, 2024.03.01, 2024/03/01),
// month-first or day-first (03/01/2024, 1.3.2024, 03/01/24), with month names (27-Sep-2000,
// 27 Sep 2000, Sep 27, 2000, 2000-Sep-27), each optionally with a time of day (T or spaces, 09:30,
// 09:30:00, 09:30:00.000, 093000, 9:30 PM) and a UTC offset (Z, UTC, GMT, +01, +0100, +01:00, after
// a space or not; no zone names); and UNIX epoch seconds (also with a fraction of zeros), milliseconds, microseconds
// or nanoseconds. A two-digit year is 1969 to 2068, as POSIX reads %y.
//
// A parsed time keeps its written form (TimeStyle), so that it can be written back exactly as the
// input wrote it: a naive time stays naive, an offset keeps its offset.
#pragma once

#include "reader/CsvReason.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

enum class DateOrder : std::uint8_t { Unknown, YearFirst, MonthFirst, DayFirst };
enum class EpochUnit : std::uint8_t { Detect, Seconds, Milliseconds, Microseconds, Nanoseconds };

// The instants a caller can hold (a pandas frame: those of datetime64[ns]), in seconds, both included;
// a time outside them is an error, which names Holder.
struct TimeLimits {
    std::int64_t Earliest = 0;
    std::int64_t Latest = 0;
    std::string Holder;
};

// What the user said about the times (--date-format, --epoch), and what the caller can hold.
struct TimeRules {
    DateOrder Order = DateOrder::Unknown;  // of a date that does not start with its year
    EpochUnit Epoch = EpochUnit::Detect;   // a time written as a bare integer
    std::optional<TimeLimits> Limits;      // none: every time a date of years 0000 to 9999 gives
};

// "%d/%m/%Y %H:%M" into the order of its date; an error for a pattern outside the subset: the year
// (%Y, or %y of two digits), the month (%m, or its name %b, %B) and the day (%d) in one of the orders
// Y m d, m d Y, d m Y, then optionally %H:%M[:%S], or %I:%M[:%S] %p for a 12-hour clock.
struct DateFormatParse {
    DateOrder Order = DateOrder::Unknown;
    std::optional<CsvReason> Error;
};
DateFormatParse ParseDateFormat(std::string_view pattern);

struct TimeStyle {
    enum class Kind : std::uint8_t {
        Date,
        EpochSeconds,
        EpochMilliseconds,
        EpochMicroseconds,
        EpochNanoseconds
    };
    enum class Clock : std::uint8_t { None, HourMinute, HourMinuteSecond, Compact };
    enum class Offset : std::uint8_t { None, Z, LowerZ, Utc, Gmt, Hours, HoursMinutes, HoursColonMinutes };
    // A month written as a word: its first three letters or the whole name, in title, upper or lower case.
    enum class MonthName : std::uint8_t { None, Short, ShortUpper, ShortLower, Full, FullUpper, FullLower };
    enum class Meridiem : std::uint8_t { None, Upper, Lower };  // a 12-hour clock: AM/PM, am/pm

    // The fields every time of a column shares come first, compared as one block; then those a
    // time may leave open.
    Kind Form = Kind::Date;
    char DateSeparator = '-';  // 0 for YYYYMMDD; ' ' also for "Sep 27, 2000"
    char ClockSeparator = 0;   // 'T', 't' or ' ' before the time of day; ',' for two fields
    Clock ClockForm = Clock::None;
    std::uint8_t FractionDigits = 0;  // zeros after the seconds (also of epoch seconds)
    char FractionSeparator = '.';
    Offset OffsetForm = Offset::None;
    bool SpaceBeforeOffset = false;
    std::uint8_t ClockSeparatorWidth = 1;  // "2024-03-01  09:30": two spaces
    MonthName MonthWord = MonthName::None;
    bool ShortYear = false;      // two digits of the year
    bool CommaAfterDay = false;  // "Sep 27, 2000"
    Meridiem MeridiemForm = Meridiem::None;
    bool SpaceBeforeMeridiem = false;
    DateOrder Order = DateOrder::YearFirst;  // Unknown while every date read either way (05/05)
    // Whether a value below 10 has a leading zero; -1 while only values of two digits were seen.
    std::int8_t MonthPadded = -1;
    std::int8_t DayPadded = -1;
    std::int8_t HourPadded = -1;
    std::int8_t LongSept = -1;  // September short: Sept (1) or Sep (0); -1 while none was read

    bool HasTimeOfDay() const { return ClockForm != Clock::None || Form != Kind::Date; }
    bool HasOffset() const { return OffsetForm != Offset::None; }
    friend bool operator==(const TimeStyle&, const TimeStyle&) = default;
};

// Whether a time of style `bar` is written as `column` writes it; the column learns the padding of
// fields it had not seen below 10 yet.
bool FitStyle(TimeStyle& column, const TimeStyle& bar);

// The same where the column has nothing to learn from the bar (its open fields are open or the
// column's): the check of nearly every time of a column, inline.
inline bool FitsAsIs(const TimeStyle& column, const TimeStyle& bar) {
    constexpr std::size_t shared = offsetof(TimeStyle, Order);
    return std::memcmp(&column, &bar, shared) == 0 &&
           (bar.Order == DateOrder::Unknown || bar.Order == column.Order) &&
           (bar.MonthPadded == -1 || bar.MonthPadded == column.MonthPadded) &&
           (bar.DayPadded == -1 || bar.DayPadded == column.DayPadded) &&
           (bar.HourPadded == -1 || bar.HourPadded == column.HourPadded) &&
           (bar.LongSept == -1 || bar.LongSept == column.LongSept);
}

// Why a text is no time.
enum class TimeProblem : std::uint8_t {
    None,
    NotATime,
    HourOutOfRange,
    MinuteOutOfRange,
    SecondOutOfRange,
    TwelveHourOutOfRange,
    ExpectedClock,
    ExpectedSeconds,
    ExpectedFraction,
    FractionOfASecond,
    FractionTooLong,
    TextAfterClock,
    ExpectedOffset,
    OffsetOutOfRange,
    ExpectedClockSeparator,
    EpochOutOfRange,
    EpochOutOfYears,
    NumberTooLong,
    NumberNotATime,
    SpreadsheetDay,
    NotYearMonthDay,  // eight digits that are no date YYYYMMDD
    NegativeNumber,
    MonthOutOfRange,
    NoSuchDay,
    YearNotFirst,
    ZoneName,  // a time zone's name (EDT, America/New_York) after the clock
};

// The problem in words, after "is not a time: ".
void SayTimeProblem(CsvReason& reason, TimeProblem problem);

struct TimeParse {
    std::int64_t Local = 0;   // seconds since 1970-01-01 00:00 on the written clock
    std::int32_t Offset = 0;  // seconds east of UTC; the instant is Local - Offset
    TimeStyle Style;
    bool Exact = true;  // written back by FormatTime exactly as it was (not so: "-00:00")
    // Day and month both 12 or below and the order not known: Local reads the date month-first,
    // Local + DayFirstShift day-first, and Style.Order is Unknown. The column decides.
    bool Ambiguous = false;
    std::int64_t DayFirstShift = 0;
    TimeProblem Problem = TimeProblem::None;
    std::size_t At = 0;  // offset in the text where it goes wrong
    std::int64_t Instant() const { return Local - Offset; }
};

// A date or date-time, or an epoch. rules.Order decides a date like 03/04/2024; when it is Unknown,
// the date itself decides (a value above 12), and the order it decided is in Style.Order; a date
// that cannot decide is Ambiguous.
TimeParse ParseTime(std::string_view text, const TimeRules& rules);

// The time-of-day field of a Date + Time pair (09:30, 09:30:00, 093000, 9:30 PM), with an optional offset.
TimeParse ParseTimeOfDay(std::string_view text);

// The clock of a Date + Time pair's time field joins the style of its date.
void TakeClockStyle(TimeStyle& date, const TimeStyle& clock);

// The two date formats that would settle an ambiguous date of this style, as a hint: %d/%m/%Y or
// %m/%d/%Y.
OptionMention DateFormatChoices(const TimeStyle& style);

// Longest text FormatTime writes.
inline constexpr std::size_t TimeTextMaxLength = 64;
// Writes local (with its offset) in style; returns the end. A Date + Time pair is written as its
// two fields, separated by a comma.
char* FormatTime(char* out, const TimeStyle& style, std::int64_t local, std::int32_t offset);
std::string FormatTimeText(const TimeStyle& style, std::int64_t local, std::int32_t offset);
