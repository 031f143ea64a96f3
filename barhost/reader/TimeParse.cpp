// Reading times as exports write them (TimeText.h): dates, clocks, offsets and epoch times, and the
// words of what keeps a text from being one.
#include "reader/TimeFields.h"
#include "reader/TimeText.h"

#include <text/Calendar.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <optional>
#include <system_error>

namespace {

// --epoch s, ms, us or ns.
OptionMention EpochUnits() {
    OptionMention units{OptionMention::Form::OneOf, {}};
    for (const char* unit : {"s", "ms", "us", "ns"}) {
        units.Settings.push_back(OptionSetting(ReadingOption::Epoch, unit));
    }
    return units;
}

constexpr TimeProblem NotATime = TimeProblem::NotATime;

struct Digits {
    std::int64_t Value = 0;
    std::size_t Length = 0;
};

// The run of digits at text[at], at most maxLength of them; the value of its first 18 digits, which
// is all that a date or a clock needs (an epoch is read whole apart).
Digits DigitRun(std::string_view text, std::size_t at, std::size_t maxLength) {
    Digits run;
    while (at + run.Length < text.size() && run.Length < maxLength && IsDigit(text[at + run.Length])) {
        if (run.Length < 18) {
            run.Value = run.Value * 10 + (text[at + run.Length] - '0');
        }
        ++run.Length;
    }
    return run;
}

// The value of the two digits at text[at], which the caller has seen are digits.
constexpr int TwoDigits(std::string_view text, std::size_t at) {
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// Whether a field of one or two digits had its leading zero; -1 where two digits say nothing.
std::int8_t Padding(const Digits& run) { return run.Value >= 10 ? -1 : (run.Length == 2 ? 1 : 0); }

TimeParse Fail(TimeProblem problem, std::size_t at) {
    TimeParse parse;
    parse.Problem = problem;
    parse.At = at;
    return parse;
}

// The second of the day of a clock, or why there is none.
TimeProblem ClockSeconds(std::int64_t hour, std::int64_t minute, std::int64_t second, std::int64_t& seconds) {
    if (hour > 23) {
        return TimeProblem::HourOutOfRange;
    }
    if (minute > 59) {
        return TimeProblem::MinuteOutOfRange;
    }
    // 60 is a leap second; bars are not stamped with one.
    if (second > 59) {
        return TimeProblem::SecondOutOfRange;
    }
    seconds = hour * 3600 + minute * 60 + second;
    return TimeProblem::None;
}

// AM or PM (am, pm; after a space or not) at text[at], if there: moves at past it and turns hour, of
// a 12-hour clock, into that of the day.
TimeProblem Meridiem(std::string_view text, std::size_t& at, TimeStyle& style, std::int64_t& hour) {
    std::size_t from = at;
    const bool space = from < text.size() && text[from] == ' ';
    from += space ? 1 : 0;
    if (from + 2 > text.size() || (from + 2 < text.size() && text[from + 2] != ' ')) {
        return TimeProblem::None;
    }
    const std::string_view word = text.substr(from, 2);
    if (style.ClockForm == TimeStyle::Clock::Compact) {
        return TimeProblem::None;  // 093000 is a clock of 24 hours
    }
    const bool upper = word == "AM" || word == "PM";
    const bool lower = word == "am" || word == "pm";
    if (!upper && !lower) {
        return TimeProblem::None;
    }
    if (hour < 1 || hour > 12) {
        return TimeProblem::TwelveHourOutOfRange;
    }
    style.MeridiemForm = upper ? TimeStyle::Meridiem::Upper : TimeStyle::Meridiem::Lower;
    style.SpaceBeforeMeridiem = space;
    hour = hour % 12 + (word[0] == 'P' || word[0] == 'p' ? 12 : 0);
    at = from + 2;
    return TimeProblem::None;
}

// A fraction of a second at text[at], its separator first: zeros only, as times are whole seconds.
// Moves at past it; where a digit is not a zero, back to the separator.
TimeProblem ZeroFraction(std::string_view text, std::size_t& at, TimeStyle& style) {
    style.FractionSeparator = text[at];
    const std::size_t fraction = at++;
    if (at >= text.size() || !IsDigit(text[at])) {
        return TimeProblem::ExpectedFraction;
    }
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        if (text[at] != '0') {
            at = fraction;
            return TimeProblem::FractionOfASecond;
        }
        ++style.FractionDigits;
        if (style.FractionDigits > 9) {
            return TimeProblem::FractionTooLong;
        }
    }
    return TimeProblem::None;
}

// HH:MM[:SS[.000]] or HHMMSS at text[at], with AM or PM after it on a 12-hour clock; moves at past it.
TimeProblem ParseClock(std::string_view text, std::size_t& at, TimeStyle& style, std::int64_t& seconds) {
    constexpr TimeProblem expected = TimeProblem::ExpectedClock;
    std::int64_t hour = 0;
    std::int64_t minute = 0;
    std::int64_t second = 0;
    const auto digit = [&](std::size_t i) { return IsDigit(text[at + i]); };
    // HH:MM:SS, by far the most common form, without the general search.
    if (at + 8 <= text.size() && text[at + 2] == ':' && text[at + 5] == ':' && digit(0) && digit(1) &&
        digit(3) && digit(4) && digit(6) && digit(7) && (at + 8 == text.size() || !IsDigit(text[at + 8]))) {
        hour = TwoDigits(text, at);
        minute = TwoDigits(text, at + 3);
        second = TwoDigits(text, at + 6);
        style.HourPadded = hour < 10 ? 1 : -1;
        style.ClockForm = TimeStyle::Clock::HourMinuteSecond;
        at += 8;
        if (at >= text.size() || (text[at] != '.' && text[at] != ',')) {
            if (const TimeProblem problem = Meridiem(text, at, style, hour); problem != TimeProblem::None) {
                return problem;
            }
            return ClockSeconds(hour, minute, second, seconds);
        }
        at -= 8;  // a fraction: the general reading below
    }
    const Digits hours = DigitRun(text, at, 6);
    if (hours.Length == 6) {
        style.ClockForm = TimeStyle::Clock::Compact;
        hour = hours.Value / 10000;
        minute = hours.Value / 100 % 100;
        second = hours.Value % 100;
        at += 6;
    } else {
        if (hours.Length == 0 || hours.Length > 2 || at + hours.Length >= text.size() ||
            text[at + hours.Length] != ':') {
            return expected;
        }
        hour = hours.Value;
        style.HourPadded = Padding(hours);
        at += hours.Length + 1;
        const Digits minutes = DigitRun(text, at, 2);
        if (minutes.Length != 2) {
            return expected;
        }
        minute = minutes.Value;
        at += 2;
        style.ClockForm = TimeStyle::Clock::HourMinute;
        if (at < text.size() && text[at] == ':') {
            const Digits seconds2 = DigitRun(text, at + 1, 2);
            if (seconds2.Length != 2) {
                ++at;
                return TimeProblem::ExpectedSeconds;
            }
            second = seconds2.Value;
            at += 3;
            style.ClockForm = TimeStyle::Clock::HourMinuteSecond;
            if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
                if (const TimeProblem problem = ZeroFraction(text, at, style); problem != TimeProblem::None) {
                    return problem;
                }
            }
        }
    }
    if (const TimeProblem problem = Meridiem(text, at, style, hour); problem != TimeProblem::None) {
        return problem;
    }
    return ClockSeconds(hour, minute, second, seconds);
}

// The name of a time zone: an abbreviation of capitals (EDT, CEST) or a name of the zone database
// (America/New_York, Etc/GMT+5).
bool IsZoneName(std::string_view text) {
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    if (text.size() >= 2 && text.size() <= 5 && std::all_of(text.begin(), text.end(), upper) &&
        text != "AM" && text != "PM") {
        return true;
    }
    const std::size_t slash = text.find('/');
    return slash != std::string_view::npos && slash > 0 && upper(text[0]) && slash + 1 < text.size() &&
           std::all_of(text.begin(), text.end(), [&](char c) {
               return upper(c) || (c >= 'a' && c <= 'z') || c == '/' || c == '_' || c == '-' || c == '+' ||
                      (c >= '0' && c <= '9');
           });
}

// The UTC offset, if any, at text[at], to the end of the text.
TimeProblem ParseOffset(std::string_view text, std::size_t& at, TimeParse& parse) {
    if (at == text.size()) {
        return TimeProblem::None;
    }
    TimeStyle& style = parse.Style;
    const std::size_t start = at;
    if (text[at] == ' ' && at + 1 < text.size()) {
        style.SpaceBeforeOffset = true;
        ++at;
    }
    const std::string_view rest = text.substr(at);
    if (rest == "Z" || rest == "z") {
        style.OffsetForm = rest == "Z" ? TimeStyle::Offset::Z : TimeStyle::Offset::LowerZ;
        at = text.size();
        return TimeProblem::None;
    }
    if (rest == "UTC" || rest == "GMT") {
        style.OffsetForm = rest == "UTC" ? TimeStyle::Offset::Utc : TimeStyle::Offset::Gmt;
        at = text.size();
        return TimeProblem::None;
    }
    if (!rest.empty() && IsZoneName(rest)) {
        return TimeProblem::ZoneName;
    }
    if (rest.empty() || (rest[0] != '+' && rest[0] != '-')) {
        at = start;
        return TimeProblem::TextAfterClock;
    }
    const Digits hours = DigitRun(rest, 1, 2);
    Digits minutes;
    bool ok = hours.Length == 2;
    if (ok && rest.size() == 3) {
        style.OffsetForm = TimeStyle::Offset::Hours;
    } else if (ok && rest.size() == 6 && rest[3] == ':') {
        minutes = DigitRun(rest, 4, 2);
        style.OffsetForm = TimeStyle::Offset::HoursColonMinutes;
        ok = minutes.Length == 2;
    } else if (ok && rest.size() == 5) {
        minutes = DigitRun(rest, 3, 2);
        style.OffsetForm = TimeStyle::Offset::HoursMinutes;
        ok = minutes.Length == 2;
    } else {
        ok = false;
    }
    if (!ok) {
        return TimeProblem::ExpectedOffset;
    }
    if (hours.Value > 23 || minutes.Value > 59) {
        return TimeProblem::OffsetOutOfRange;
    }
    const auto offset = static_cast<std::int32_t>(hours.Value * 3600 + minutes.Value * 60);
    parse.Offset = rest[0] == '-' ? -offset : offset;
    // "-00:00" reads as +00:00 and would be written so.
    parse.Exact = parse.Exact && !(rest[0] == '-' && offset == 0);
    at = text.size();
    return TimeProblem::None;
}

// The clock and offset after a date, if any.
TimeParse FinishDateTime(std::string_view text, std::size_t at, TimeParse& parse) {
    if (at == text.size()) {
        return parse;
    }
    const char separator = text[at];
    if (separator != 'T' && separator != 't' && separator != ' ') {
        return Fail(TimeProblem::ExpectedClockSeparator, at);
    }
    parse.Style.ClockSeparator = separator;
    ++at;
    // Exports that pad their columns put more than one space there.
    while (separator == ' ' && at < text.size() && text[at] == ' ' && parse.Style.ClockSeparatorWidth < 8) {
        ++parse.Style.ClockSeparatorWidth;
        ++at;
    }
    std::int64_t clock = 0;
    if (const TimeProblem problem = ParseClock(text, at, parse.Style, clock); problem != TimeProblem::None) {
        return Fail(problem, at);
    }
    parse.Local += clock;
    if (const TimeProblem problem = ParseOffset(text, at, parse); problem != TimeProblem::None) {
        return Fail(problem, at);
    }
    return parse;
}

// Seconds of the years 0000 to 9999, the range of a four-digit year.
constexpr std::int64_t FirstSecond = -62167219200;
constexpr std::int64_t LastSecond = 253402300799;

std::size_t UnitPower(EpochUnit unit) {
    switch (unit) {
    case EpochUnit::Milliseconds: return 1;
    case EpochUnit::Microseconds: return 2;
    case EpochUnit::Nanoseconds: return 3;
    default: return 0;
    }
}

// An epoch integer, optionally with a fraction of seconds that is all zeros (fractionDigits of them).
TimeParse ParseEpoch(std::string_view text, EpochUnit unit, std::uint8_t fractionDigits) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return Fail(TimeProblem::EpochOutOfRange, 0);
    }
    TimeParse parse;
    const std::size_t power = UnitPower(unit);
    parse.Style.Form =
        static_cast<TimeStyle::Kind>(static_cast<std::size_t>(TimeStyle::Kind::EpochSeconds) + power);
    parse.Style.FractionDigits = fractionDigits;
    parse.Style.Order = DateOrder::Unknown;
    if (value % Powers10[power] != 0) {
        return Fail(TimeProblem::FractionOfASecond, 0);
    }
    value /= Powers10[power];
    if (value < FirstSecond || value > LastSecond) {
        return Fail(TimeProblem::EpochOutOfYears, 0);
    }
    parse.Local = value;
    const std::string_view digits = text.substr(text[0] == '-' ? 1 : 0);
    parse.Exact = (digits.size() == 1 || digits[0] != '0') && text != "-0";
    return parse;
}

// The unit of an epoch time of so many digits: 9 to 11 seconds, then milliseconds, microseconds and
// nanoseconds by three digits more each (the years 1973 to 5138); Detect for other sizes.
EpochUnit UnitOfDigits(std::size_t digits) {
    if (digits >= 9 && digits <= 19) {
        constexpr EpochUnit units[] = {EpochUnit::Seconds, EpochUnit::Milliseconds, EpochUnit::Microseconds,
                                       EpochUnit::Nanoseconds};
        return units[std::min<std::size_t>((digits - 9) / 3, 3)];
    }
    return EpochUnit::Detect;
}

constexpr TimeProblem SpreadsheetDay = TimeProblem::SpreadsheetDay;

// Whether a bare number is an epoch time, a spreadsheet day or a date YYYYMMDD; a parse when it
// was read (or refused) as one of the first two.
std::optional<TimeParse> ParseNumber(std::string_view text, const TimeRules& rules) {
    if (text[0] == '-' && rules.Epoch == EpochUnit::Detect &&
        DigitRun(text, 1, 20).Length + 1 == text.size() && text.size() > 1) {
        return Fail(TimeProblem::NegativeNumber, 0);
    }
    const bool negative = text[0] == '-' && rules.Epoch != EpochUnit::Detect && text.size() > 1;
    const Digits integer = DigitRun(text, negative ? 1 : 0, 20);
    const std::size_t integerEnd = integer.Length + (negative ? 1 : 0);
    // Seconds with a fraction: 1709251200.000
    std::uint8_t fraction = 0;
    if (integerEnd < text.size() && text[integerEnd] == '.' && integer.Length > 0) {
        const Digits after = DigitRun(text, integerEnd + 1, 20);
        if (integerEnd + 1 + after.Length != text.size() || after.Length == 0) {
            return std::nullopt;
        }
        if (integer.Length == 5 && rules.Epoch == EpochUnit::Detect) {
            return Fail(SpreadsheetDay, 0);
        }
        const bool seconds =
            rules.Epoch == EpochUnit::Seconds ||
            (rules.Epoch == EpochUnit::Detect && UnitOfDigits(integer.Length) == EpochUnit::Seconds);
        if (!seconds) {
            return std::nullopt;
        }
        if (after.Value != 0) {
            return Fail(TimeProblem::FractionOfASecond, integerEnd);
        }
        if (after.Length > 9) {
            return Fail(TimeProblem::FractionTooLong, integerEnd);
        }
        fraction = static_cast<std::uint8_t>(after.Length);
    } else if (integerEnd != text.size()) {
        return std::nullopt;
    }
    const std::string_view whole = text.substr(0, integerEnd);
    EpochUnit unit = rules.Epoch;
    if (unit == EpochUnit::Detect) {
        if (integer.Length == 8) {
            return std::nullopt;  // YYYYMMDD
        }
        if (integer.Length == 5) {
            return Fail(SpreadsheetDay, 0);
        }
        unit = UnitOfDigits(integer.Length);
        if (unit == EpochUnit::Detect && integer.Length > 19) {
            return Fail(TimeProblem::NumberTooLong, 0);
        }
        if (unit == EpochUnit::Detect) {
            return Fail(TimeProblem::NumberNotATime, 0);
        }
    }
    return ParseEpoch(whole, unit, fraction);
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

struct MonthWord {
    int Month = 0;  // 0: no month name
    std::size_t Length = 0;
    TimeStyle::MonthName Form = TimeStyle::MonthName::None;
    std::int8_t LongSept = -1;  // of a short name of September: Sept (1) or Sep (0)
};

// The English name of a month at text[at], whole or its first three letters (September also as
// Sept), in title, upper or lower case.
MonthWord ReadMonthWord(std::string_view text, std::size_t at) {
    std::size_t length = 0;
    while (at + length < text.size() && IsLetter(text[at + length])) {
        ++length;
    }
    if (length < 3) {
        return {};
    }
    const std::string_view word = text.substr(at, length);
    // All in capitals, all in small letters, or a capital and small letters: the forms FormatTime writes.
    bool restUpper = true;
    bool restLower = true;
    std::string folded;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        const bool isUpper = c >= 'A' && c <= 'Z';
        restUpper = restUpper && (i == 0 || isUpper);
        restLower = restLower && (i == 0 || !isUpper);
        folded += static_cast<char>(isUpper ? c - 'A' + 'a' : c);
    }
    const bool firstUpper = word[0] >= 'A' && word[0] <= 'Z';
    const bool upper = firstUpper && restUpper;
    const bool lower = !firstUpper && restLower;
    if (!upper && !lower && !(firstUpper && restLower)) {
        return {};
    }
    for (int m = 0; m < 12; ++m) {
        const std::string_view name = MonthNames[m];
        const bool whole = folded == name;
        const bool sept = m == 8 && folded == "sept";
        if (!whole && !sept && !(length == 3 && name.substr(0, 3) == folded)) {
            continue;
        }
        using Name = TimeStyle::MonthName;
        // "May" is short and whole at once: taken as short, which writes it the same.
        const bool isShort = length == 3 || sept;
        const Name form = isShort ? (upper   ? Name::ShortUpper
                                     : lower ? Name::ShortLower
                                             : Name::Short)
                                  : (upper   ? Name::FullUpper
                                     : lower ? Name::FullLower
                                             : Name::Full);
        return {m + 1, length, form, static_cast<std::int8_t>(m != 8 || !isShort ? -1 : sept ? 1 : 0)};
    }
    return {};
}

// A two-digit year, as POSIX reads %y: 69 to 99 are 1969 to 1999, 00 to 68 are 2000 to 2068.
std::int64_t FullYear(std::int64_t twoDigits) { return twoDigits + (twoDigits < 69 ? 2000 : 1900); }

// A year of four digits, or of two, at text[at], not followed by a digit; its length (0 for none).
std::size_t ReadYear(std::string_view text, std::size_t at, std::int64_t& year, TimeStyle& style) {
    const Digits y = DigitRun(text, at, 5);
    if (y.Length != 4 && y.Length != 2) {
        return 0;
    }
    style.ShortYear = y.Length == 2;
    year = style.ShortYear ? FullYear(y.Value) : y.Value;
    return y.Length;
}

// The fields of a date, where they were written.
struct DateFields {
    std::int64_t Year = 0;
    std::int64_t Month = 0;
    std::int64_t Day = 0;
    std::size_t MonthAt = 0;
    std::size_t DayAt = 0;
    std::size_t End = 0;     // where the date ends
    bool Ambiguous = false;  // day and month could be the other way round
};

// A date with a month name: 27-Sep-2000, 27 Sep 00 (day first), Sep 27, 2000, Sep-27-2000 (month
// first), 2000-Sep-27 (year first).
TimeProblem ReadNamedDate(std::string_view text, const Digits& first, DateFields& date, TimeStyle& style) {
    if (first.Length == 0) {
        const MonthWord month = ReadMonthWord(text, 0);
        std::size_t at = month.Length;
        if (month.Month == 0 || at >= text.size() || (text[at] != ' ' && !IsDateSeparator(text[at]))) {
            return NotATime;
        }
        const char separator = text[at];
        const Digits d = DigitRun(text, at + 1, 2);
        date.DayAt = at + 1;
        at += 1 + d.Length;
        if (d.Length == 0 || at >= text.size()) {
            return NotATime;
        }
        style.CommaAfterDay =
            separator == ' ' && text[at] == ',' && at + 1 < text.size() && text[at + 1] == ' ';
        if (!style.CommaAfterDay && text[at] != separator) {
            return NotATime;
        }
        at += style.CommaAfterDay ? 2 : 1;
        const std::size_t year = ReadYear(text, at, date.Year, style);
        if (year == 0) {
            return NotATime;
        }
        style.Order = DateOrder::MonthFirst;
        style.DateSeparator = separator;
        style.MonthWord = month.Form;
        style.LongSept = month.LongSept;
        style.DayPadded = Padding(d);
        date.Month = month.Month;
        date.Day = d.Value;
        date.End = at + year;
        return TimeProblem::None;
    }
    const bool yearFirst = first.Length == 4;
    const char separator = text[first.Length];
    const MonthWord month = ReadMonthWord(text, first.Length + 1);
    const std::size_t after = first.Length + 1 + month.Length;
    if (month.Month == 0 || (separator != ' ' && !IsDateSeparator(separator)) || after >= text.size() ||
        text[after] != separator) {
        return NotATime;
    }
    style.DateSeparator = separator;
    style.MonthWord = month.Form;
    style.LongSept = month.LongSept;
    date.Month = month.Month;
    date.MonthAt = first.Length + 1;
    if (yearFirst) {
        const Digits d = DigitRun(text, after + 1, 2);
        if (d.Length == 0) {
            return NotATime;
        }
        style.Order = DateOrder::YearFirst;
        style.DayPadded = Padding(d);
        date.Year = first.Value;
        date.Day = d.Value;
        date.DayAt = after + 1;
        date.End = after + 1 + d.Length;
        return TimeProblem::None;
    }
    const std::size_t year = ReadYear(text, after + 1, date.Year, style);
    if (year == 0) {
        return NotATime;
    }
    style.Order = DateOrder::DayFirst;
    style.DayPadded = Padding(first);
    date.Day = first.Value;
    date.DayAt = 0;
    date.End = after + 1 + year;
    return TimeProblem::None;
}

// A date of numbers that does not start with a year of four digits: 03/01/2024, 1.3.24, or with
// --date-format %y-%m-%d, 24-03-01.
TimeProblem ReadShortFirstDate(std::string_view text, const Digits& first, const TimeRules& rules,
                               DateFields& date, TimeStyle& style) {
    const char separator = text[first.Length];
    const Digits b = DigitRun(text, first.Length + 1, 2);
    const std::size_t yearSeparator = first.Length + 1 + b.Length;
    if (!IsDateSeparator(separator) || b.Length == 0 || yearSeparator >= text.size() ||
        text[yearSeparator] != separator) {
        return NotATime;
    }
    std::int64_t year = 0;
    const std::size_t yearLength = ReadYear(text, yearSeparator + 1, year, style);
    if (yearLength == 0) {
        return NotATime;
    }
    style.DateSeparator = separator;
    date.End = yearSeparator + 1 + yearLength;
    DateOrder order = rules.Order;
    if (order == DateOrder::YearFirst) {
        // Only two-digit fields can be a year first: 24-03-01.
        if (first.Length != 2 || yearLength != 2) {
            return TimeProblem::YearNotFirst;
        }
        const Digits d = DigitRun(text, yearSeparator + 1, 2);
        style.Order = DateOrder::YearFirst;
        style.MonthPadded = Padding(b);
        style.DayPadded = Padding(d);
        date.Year = FullYear(first.Value);
        date.Month = b.Value;
        date.Day = d.Value;
        date.MonthAt = first.Length + 1;
        date.DayAt = yearSeparator + 1;
        return TimeProblem::None;
    }
    if (order == DateOrder::Unknown) {
        if (first.Value > 12 && b.Value <= 12) {
            order = DateOrder::DayFirst;
        } else if (b.Value > 12 && first.Value <= 12) {
            order = DateOrder::MonthFirst;
        } else if (first.Value != b.Value && first.Value <= 12) {
            date.Ambiguous = first.Value != 0 && b.Value != 0;
        }
    }
    style.Order = order;
    const bool dayFirst = order == DateOrder::DayFirst;
    date.Month = dayFirst ? b.Value : first.Value;
    date.Day = dayFirst ? first.Value : b.Value;
    style.MonthPadded = Padding(dayFirst ? b : first);
    style.DayPadded = Padding(dayFirst ? first : b);
    date.MonthAt = dayFirst ? first.Length + 1 : 0;
    date.DayAt = dayFirst ? 0 : first.Length + 1;
    date.Year = year;
    return TimeProblem::None;
}

// Whether the text starts with YYYY-MM-DD, by far the most common form.
bool StartsIsoDate(std::string_view text) {
    return text.size() >= 10 && text[4] == '-' && text[7] == '-' && IsDigit(text[0]) && IsDigit(text[1]) &&
           IsDigit(text[2]) && IsDigit(text[3]) && IsDigit(text[5]) && IsDigit(text[6]) && IsDigit(text[8]) &&
           IsDigit(text[9]) && (text.size() == 10 || !IsDigit(text[10]));
}

// YYYY-MM-DD and what follows, read without the general search; YYYY-MM-DDTHH:MM:SS[Z], the common
// date-time, too.
TimeParse ParseIsoDateTime(std::string_view text) {
    const int year = TwoDigits(text, 0) * 100 + TwoDigits(text, 2);
    const int month = TwoDigits(text, 5);
    const int day = TwoDigits(text, 8);
    if (month < 1 || month > 12) {
        return Fail(TimeProblem::MonthOutOfRange, 5);
    }
    if (day < 1 || day > text::DaysInMonth(year, month)) {
        return Fail(TimeProblem::NoSuchDay, 8);
    }
    TimeParse parse;
    parse.Style.MonthPadded = month < 10 ? 1 : -1;
    parse.Style.DayPadded = day < 10 ? 1 : -1;
    parse.Local = text::DaysFromCivil(year, month, day) * text::SecondsPerDay;
    const std::size_t size = text.size();
    if ((size == 19 || (size == 20 && text[19] == 'Z')) && (text[10] == 'T' || text[10] == ' ') &&
        text[13] == ':' && text[16] == ':' && IsDigit(text[11]) && IsDigit(text[12]) && IsDigit(text[14]) &&
        IsDigit(text[15]) && IsDigit(text[17]) && IsDigit(text[18])) {
        const int hour = TwoDigits(text, 11);
        const int minute = TwoDigits(text, 14);
        const int second = TwoDigits(text, 17);
        if (hour <= 23 && minute <= 59 && second <= 59) {
            parse.Local += hour * 3600 + minute * 60 + second;
            parse.Style.ClockSeparator = text[10];
            parse.Style.ClockForm = TimeStyle::Clock::HourMinuteSecond;
            parse.Style.HourPadded = hour < 10 ? 1 : -1;
            parse.Style.OffsetForm = size == 20 ? TimeStyle::Offset::Z : TimeStyle::Offset::None;
            return parse;
        }
    }
    return FinishDateTime(text, 10, parse);
}

// A date of numbers with its year first: 2024.03.01, 2024/3/1.
TimeProblem ReadYearFirstDate(std::string_view text, const Digits& first, DateFields& date,
                              TimeStyle& style) {
    const char separator = text.size() > 4 ? text[4] : 0;
    const Digits m = DigitRun(text, 5, 2);
    const std::size_t second = 5 + m.Length;
    const Digits d = DigitRun(text, second + 1, 2);
    if (!IsDateSeparator(separator) || m.Length == 0 || second >= text.size() || text[second] != separator ||
        d.Length == 0) {
        return NotATime;
    }
    style.DateSeparator = separator;
    date.Year = first.Value;
    date.Month = m.Value;
    date.Day = d.Value;
    style.MonthPadded = Padding(m);
    style.DayPadded = Padding(d);
    date.MonthAt = 5;
    date.DayAt = second + 1;
    date.End = date.DayAt + d.Length;
    return TimeProblem::None;
}

// The fields of a date in any form but YYYY-MM-DD, from its first run of digits (none before a
// month's name).
TimeProblem ReadDate(std::string_view text, const Digits& first, const TimeRules& rules, DateFields& date,
                     TimeStyle& style) {
    if (first.Length == 8) {
        style.DateSeparator = 0;
        date.Year = first.Value / 10000;
        date.Month = first.Value / 100 % 100;
        date.Day = first.Value % 100;
        date.MonthAt = 4;
        date.DayAt = 6;
        date.End = 8;
        return TimeProblem::None;
    }
    if ((first.Length <= 2 || first.Length == 4) && text.size() > first.Length + 1 &&
        IsLetter(text[first.Length == 0 ? 0 : first.Length + 1])) {
        return ReadNamedDate(text, first, date, style);
    }
    if (first.Length == 4) {
        return ReadYearFirstDate(text, first, date, style);
    }
    if (first.Length == 1 || first.Length == 2) {
        return ReadShortFirstDate(text, first, rules, date, style);
    }
    return NotATime;
}

// Why the fields are no date, if they are not.
std::optional<TimeParse> CheckDate(std::string_view text, const Digits& first, const DateFields& date) {
    const bool monthFits = date.Month >= 1 && date.Month <= 12;
    const bool dayFits =
        monthFits && date.Day >= 1 && date.Day <= text::DaysInMonth(date.Year, static_cast<int>(date.Month));
    if (!dayFits && first.Length == 8 && text.size() == 8) {
        // No date YYYYMMDD: epoch seconds of 1970 to 1973 have 8 digits too.
        return Fail(TimeProblem::NotYearMonthDay, 0);
    }
    if (!monthFits) {
        return Fail(TimeProblem::MonthOutOfRange, date.MonthAt);
    }
    if (!dayFits) {
        return Fail(TimeProblem::NoSuchDay, date.DayAt);
    }
    return std::nullopt;
}

// The day of the fields, read month-first when they could be either way round: day-first is the
// same day count with day and month swapped.
void PlaceDate(const DateFields& date, TimeParse& parse) {
    const auto days = [&](std::int64_t month, std::int64_t day) {
        return text::DaysFromCivil(date.Year, static_cast<int>(month), static_cast<int>(day)) *
               text::SecondsPerDay;
    };
    parse.Local = days(date.Month, date.Day);
    if (date.Ambiguous) {
        parse.Ambiguous = true;
        parse.Style.Order = DateOrder::Unknown;
        parse.DayFirstShift = days(date.Day, date.Month) - parse.Local;
    }
}

}  // namespace

TimeParse ParseTime(std::string_view text, const TimeRules& rules) {
    if (text.empty()) {
        return Fail(NotATime, 0);
    }
    if (StartsIsoDate(text)) {
        return ParseIsoDateTime(text);
    }
    // A bare number: an epoch time (or a spreadsheet's day), or a date YYYYMMDD.
    if (IsDigit(text[0]) || text[0] == '-') {
        if (std::optional<TimeParse> number = ParseNumber(text, rules)) {
            return *number;
        }
    }
    TimeParse parse;
    const Digits first = DigitRun(text, 0, 9);
    DateFields date;
    if (const TimeProblem problem = ReadDate(text, first, rules, date, parse.Style);
        problem != TimeProblem::None) {
        return Fail(problem, 0);
    }
    if (std::optional<TimeParse> failed = CheckDate(text, first, date)) {
        return *failed;
    }
    PlaceDate(date, parse);
    return FinishDateTime(text, date.End, parse);
}

TimeParse ParseTimeOfDay(std::string_view text) {
    TimeParse parse;
    parse.Style.ClockSeparator = ',';
    std::size_t at = 0;
    if (const TimeProblem problem = ParseClock(text, at, parse.Style, parse.Local);
        problem != TimeProblem::None) {
        return Fail(problem, at);
    }
    if (const TimeProblem problem = ParseOffset(text, at, parse); problem != TimeProblem::None) {
        return Fail(problem, at);
    }
    return parse;
}

void TakeClockStyle(TimeStyle& date, const TimeStyle& clock) {
    date.ClockSeparator = ',';
    date.ClockForm = clock.ClockForm;
    date.HourPadded = clock.HourPadded;
    date.FractionDigits = clock.FractionDigits;
    date.FractionSeparator = clock.FractionSeparator;
    date.MeridiemForm = clock.MeridiemForm;
    date.SpaceBeforeMeridiem = clock.SpaceBeforeMeridiem;
    date.OffsetForm = clock.OffsetForm;
    date.SpaceBeforeOffset = clock.SpaceBeforeOffset;
}
void SayTimeProblem(CsvReason& reason, TimeProblem problem) {
    switch (problem) {
    case TimeProblem::None: break;
    case TimeProblem::NotATime:
        reason
            .Say("expected a date such as 2024-03-01, 03/01/2024 or 01-Mar-2024, or a date-time such as "
                 "2024-03-01 09:30:00 (")
            .Mention(OptionMention{OptionMention::Form::Help, {}})
            .Say(" lists the forms it reads)");
        break;
    case TimeProblem::HourOutOfRange: reason.Say("hour out of range"); break;
    case TimeProblem::MinuteOutOfRange: reason.Say("minute out of range"); break;
    case TimeProblem::SecondOutOfRange: reason.Say("second out of range"); break;
    case TimeProblem::TwelveHourOutOfRange:
        reason.Say("hour out of range for a 12-hour clock (1 to 12 before AM or PM)");
        break;
    case TimeProblem::ExpectedClock: reason.Say("expected a time of day HH:MM or HH:MM:SS"); break;
    case TimeProblem::ExpectedSeconds: reason.Say("expected two digits of seconds"); break;
    case TimeProblem::ExpectedFraction: reason.Say("expected digits after the decimal sign"); break;
    case TimeProblem::FractionOfASecond:
        reason.Say("fractions of a second are not supported (times are whole seconds)");
        break;
    case TimeProblem::FractionTooLong: reason.Say("more than nine digits of a fraction of a second"); break;
    case TimeProblem::TextAfterClock: reason.Say("unexpected text after the time of day"); break;
    case TimeProblem::ExpectedOffset: reason.Say("expected a UTC offset Z, UTC, +HH, +HH:MM or +HHMM"); break;
    case TimeProblem::OffsetOutOfRange: reason.Say("UTC offset out of range"); break;
    case TimeProblem::ExpectedClockSeparator:
        reason.Say("expected T or a space between date and time");
        break;
    case TimeProblem::EpochOutOfRange: reason.Say("epoch time out of range"); break;
    case TimeProblem::EpochOutOfYears: reason.Say("epoch time out of range (years 0000 to 9999)"); break;
    case TimeProblem::NumberTooLong:
        reason.Say("a number too long for a time (an epoch time in nanoseconds has 19 digits)");
        break;
    case TimeProblem::NumberNotATime:
        reason
            .Say("a number that is neither a date YYYYMMDD nor epoch seconds, milliseconds, microseconds or "
                 "nanoseconds of our times (give ")
            .Mention(EpochUnits())
            .Say(")");
        break;
    case TimeProblem::SpreadsheetDay:
        reason
            .Say("a spreadsheet's day number (days since 1899-12-30), or epoch seconds of 1970: give the "
                 "column a "
                 "date format in the spreadsheet and save it as CSV again, or give ")
            .Give(ReadingOption::Epoch, "s")
            .Say(" for seconds");
        break;
    case TimeProblem::NotYearMonthDay:
        reason
            .Say("not a date YYYYMMDD (its month or day is out of range); epoch seconds of 1970 to 1973 "
                 "have 8 digits too: ")
            .Give(ReadingOption::Epoch, "s")
            .Say(" reads them");
        break;
    case TimeProblem::NegativeNumber:
        reason.Say("a negative number: epoch seconds before 1970? give ").Mention(EpochUnits());
        break;
    case TimeProblem::MonthOutOfRange: reason.Say("month out of range"); break;
    case TimeProblem::NoSuchDay: reason.Say("no such day in that month"); break;
    case TimeProblem::ZoneName:
        reason.Say("time zone names (such as EDT or America/New_York) are not read, for a name does not say "
                   "which offset a time had: give each time its UTC offset (09:30-04:00 for 09:30 EDT), or "
                   "write the times in UTC (09:30Z)");
        break;
    case TimeProblem::YearNotFirst:
        reason.Say("expected the year first, as ").Name(ReadingOption::DateFormat).Say(" says");
        break;
    }
}
