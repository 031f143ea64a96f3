/*
 * Turns written dates, date-times, clock times and epoch integers into seconds on the written
 * clock, and writes such seconds back as text. ParseTime tries a fixed-position year-first date,
 * then a bare integer, then the looser date forms, and hands what follows a date to the clock and
 * offset readers. These share a cursor that ends either past what was read or where the reported
 * problem lies. Along the way the written form is noted in a TimeStyle, which FitStyle merges into
 * that of a column and FormatTime follows when writing. Nothing is kept between calls; results
 * travel in return values and reference parameters.
 */
#include "TimeText.h"

#include <text/Calendar.h>

#include <charconv>
#include <cstddef>
#include <cstring>
#include <system_error>

namespace {

// Given wherever the overall shape of the text is not recognised, with position 0 since no single
// character is to blame.
constexpr const char* NotATime =
    "expected an ISO date YYYY-MM-DD or date-time YYYY-MM-DDTHH:MM:SS (for other forms see --date-format and "
    "--epoch)";

// A plain comparison ignores the locale and takes negative char values, for which std::isdigit is
// undefined.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length 0 means that no digit was there. Value is 0 then too, so callers have to test Length to
// tell a missing field from a written zero.
struct Digits {
    std::int64_t Value = 0;
    std::size_t Length = 0;
};

// The run of digits at text[at], at most maxLength of them; the value of its first 18 digits, which
// is all that a date or a clock needs (an epoch is read whole apart).
Digits DigitRun(std::string_view text, std::size_t at, std::size_t maxLength) {
    // The bounds test comes before the indexing, so a start beyond the end of the text gives an
    // empty run. The date branches of ParseTime rely on this when they look for fields that may be
    // absent.
    Digits run;
    while (at + run.Length < text.size() && run.Length < maxLength && IsDigit(text[at + run.Length])) {
        // Eighteen nines still fit in 64 bits, so Value cannot overflow; further digits only add
        // to Length.
        if (run.Length < 18) {
            run.Value = run.Value * 10 + (text[at + run.Length] - '0');
        }
        ++run.Length;
    }
    return run;
}

// Whether a field of one or two digits had its leading zero; -1 where two digits say nothing.
std::int8_t Padding(const Digits& run) { return run.Value >= 10 ? -1 : (run.Length == 2 ? 1 : 0); }

// Starts from a fresh TimeParse, so style and seconds gathered before the fault do not reach the
// caller.
TimeParse Fail(const char* problem, std::size_t at) {
    TimeParse parse;
    parse.Problem = problem;
    parse.At = at;
    return parse;
}

// The second of the day of a clock, or why there is none.
const char* ClockSeconds(std::int64_t hour, std::int64_t minute, std::int64_t second, std::int64_t& seconds) {
    // Only upper bounds are tested, because the values come from runs of digits and cannot be
    // negative. 24:00 is refused as well.
    if (hour > 23) {
        return "hour out of range";
    }
    if (minute > 59) {
        return "minute out of range";
    }
    // 60 is a leap second; bars are not stamped with one.
    if (second > 59) {
        return "second out of range";
    }
    // Runs from 0 to 86399, the latter for 23:59:59, so adding it to a midnight stays within that
    // day.
    seconds = hour * 3600 + minute * 60 + second;
    return nullptr;
}

// HH:MM[:SS[.000]] or HHMMSS at text[at]; moves at past it.
const char* ParseClock(std::string_view text, std::size_t& at, TimeStyle& style, std::int64_t& seconds) {
    constexpr const char* expected = "expected a time of day HH:MM or HH:MM:SS";
    std::int64_t hour = 0;
    std::int64_t minute = 0;
    std::int64_t second = 0;
    // Neither this lambda nor the next checks bounds; the length test has to stay first in the
    // condition below.
    const auto digit = [&](std::size_t i) { return IsDigit(text[at + i]); };
    const auto two = [&](std::size_t i) { return (text[at + i] - '0') * 10 + (text[at + i + 1] - '0'); };
    // HH:MM:SS, by far the most common form, without the general search.
    if (at + 8 <= text.size() && text[at + 2] == ':' && text[at + 5] == ':' && digit(0) && digit(1) && digit(3) &&
        digit(4) && digit(6) && digit(7) && (at + 8 == text.size() || !IsDigit(text[at + 8]))) {
        hour = two(0);
        minute = two(3);
        second = two(6);
        // Two digits were matched here, so an hour below 10 had a leading zero, and any other hour
        // says nothing about padding.
        style.HourPadded = hour < 10 ? 1 : -1;
        style.ClockForm = TimeStyle::Clock::HourMinuteSecond;
        at += 8;
        if (at >= text.size() || (text[at] != '.' && text[at] != ',')) {
            return ClockSeconds(hour, minute, second, seconds);
        }
        at -= 8;   // a fraction: the general reading below
    }
    // At most six digits are taken: exactly six are HHMMSS, one or two are the hour of a form with
    // colons. A seventh digit is left in place, and ParseOffset then refuses it.
    const Digits hours = DigitRun(text, at, 6);
    if (hours.Length == 6) {
        style.ClockForm = TimeStyle::Clock::Compact;
        // 093000 is held as 93000: 93000 / 10000 is hour 9, 930 % 100 is minute 30, and 93000 %
        // 100 is second 0.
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
                // Steps over the colon, so the reported position is where the seconds should
                // begin.
                ++at;
                return "expected two digits of seconds";
            }
            second = seconds2.Value;
            at += 3;
            style.ClockForm = TimeStyle::Clock::HourMinuteSecond;
            if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
                style.FractionSeparator = text[at];
                // Remembers the decimal sign, so that a digit other than zero is reported at the
                // start of the fraction and not in its middle.
                const std::size_t fraction = at++;
                if (at >= text.size() || !IsDigit(text[at])) {
                    return "expected digits after the decimal sign";
                }
                for (; at < text.size() && IsDigit(text[at]); ++at) {
                    if (text[at] != '0') {
                        at = fraction;
                        return "fractions of a second are not supported (times are whole seconds)";
                    }
                    // Only zeros get this far, so their count is enough to write the fraction
                    // back: .000 is kept as 3.
                    ++style.FractionDigits;
                    if (style.FractionDigits > 9) {
                        return "more than nine digits of a fraction of a second";
                    }
                }
            }
        }
    }
    return ClockSeconds(hour, minute, second, seconds);
}

// The UTC offset, if any, at text[at], to the end of the text.
const char* ParseOffset(std::string_view text, std::size_t& at, TimeParse& parse) {
    // No offset is a valid result: OffsetForm stays None and the time stays naive.
    if (at == text.size()) {
        return nullptr;
    }
    TimeStyle& style = parse.Style;
    const std::size_t start = at;
    // One space may precede the offset, but only if something follows it; a lone trailing space is
    // refused below as unexpected text.
    if (text[at] == ' ' && at + 1 < text.size()) {
        style.SpaceBeforeOffset = true;
        ++at;
    }
    // The whole remainder is compared from here on, so characters after a valid offset make it
    // invalid.
    const std::string_view rest = text.substr(at);
    if (rest == "Z" || rest == "z") {
        style.OffsetForm = rest == "Z" ? TimeStyle::Offset::Z : TimeStyle::Offset::LowerZ;
        at = text.size();
        return nullptr;
    }
    if (rest == "UTC") {
        style.OffsetForm = TimeStyle::Offset::Utc;
        at = text.size();
        return nullptr;
    }
    if (rest.empty() || (rest[0] != '+' && rest[0] != '-')) {
        // Goes back over a skipped space, so the problem is reported right where the clock ended.
        at = start;
        return "unexpected text after the time of day";
    }
    const Digits hours = DigitRun(rest, 1, 2);
    Digits minutes;
    bool ok = hours.Length == 2;
    // With two hour digits after the sign, the total length picks the form: +01 has 3 characters,
    // +0100 has 5, +01:00 has 6. For +01 the minutes keep their default of 0.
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
        return "expected a UTC offset Z, UTC, +HH, +HH:MM or +HHMM";
    }
    if (hours.Value > 23 || minutes.Value > 59) {
        return "UTC offset out of range";
    }
    // The sign is applied to hours and minutes together: -05:30 gives 5 * 3600 + 30 * 60 = 19800,
    // then -19800.
    const auto offset = static_cast<std::int32_t>(hours.Value * 3600 + minutes.Value * 60);
    parse.Offset = rest[0] == '-' ? -offset : offset;
    // "-00:00" reads as +00:00 and would be written so.
    parse.Exact = parse.Exact && !(rest[0] == '-' && offset == 0);
    at = text.size();
    return nullptr;
}

// The clock and offset after a date, if any.
TimeParse FinishDateTime(std::string_view text, std::size_t at, TimeParse& parse) {
    if (at == text.size()) {
        return parse;
    }
    const char separator = text[at];
    if (separator != 'T' && separator != 't' && separator != ' ') {
        return Fail("expected T or a space between date and time", at);
    }
    parse.Style.ClockSeparator = separator;
    ++at;
    std::int64_t clock = 0;
    if (const char* problem = ParseClock(text, at, parse.Style, clock)) {
        // ParseClock has moved the cursor to the fault: for 2024-03-01T09:3 it is 14, the start of
        // the incomplete minutes.
        return Fail(problem, at);
    }
    // Local held midnight of the date until now. The offset is stored apart and not subtracted, so
    // Local stays on the written clock.
    parse.Local += clock;
    if (const char* problem = ParseOffset(text, at, parse)) {
        return Fail(problem, at);
    }
    return parse;
}

// Seconds of the years 0000 to 9999, the range of a four-digit year.
constexpr std::int64_t FirstSecond = -62167219200;
// The last second of 9999-12-31. ParseEpoch accepts both bounds themselves.
constexpr std::int64_t LastSecond = 253402300799;

TimeParse ParseEpoch(std::string_view text, EpochUnit unit) {
    std::int64_t value = 0;
    // The caller lets up to 20 digits through, more than 64 bits can hold, so the overflow that
    // from_chars reports is a real case here. The minus sign is read as part of the number.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return Fail("epoch time out of range", 0);
    }
    TimeParse parse;
    parse.Style.Form = unit == EpochUnit::Seconds ? TimeStyle::Kind::EpochSeconds : TimeStyle::Kind::EpochMilliseconds;
    // An epoch has no order of day and month, so the year-first default is replaced.
    parse.Style.Order = DateOrder::Unknown;
    if (unit == EpochUnit::Milliseconds) {
        // Refusing a remainder makes the division exact, also for negative values: 1700000000000
        // becomes 1700000000, while 1700000000500 is an error.
        if (value % 1000 != 0) {
            return Fail("fractions of a second are not supported (times are whole seconds)", 0);
        }
        value /= 1000;
    }
    if (value < FirstSecond || value > LastSecond) {
        return Fail("epoch time out of range (years 0000 to 9999)", 0);
    }
    parse.Local = value;
    // FormatTime writes the plain number, so leading zeros and the sign of -0 would be lost. 007
    // and -0 are therefore not Exact, while 0 is.
    const std::string_view digits = text.substr(text[0] == '-' ? 1 : 0);
    parse.Exact = (digits.size() == 1 || digits[0] != '0') && text != "-0";
    return parse;
}

// The hint repeats the separator of the date, so the suggested pattern fits the input as it
// stands. The default case serves the slash, as the caller has already ruled out other characters.
const char* AmbiguousDate(char separator) {
    switch (separator) {
    case '.':
        return "ambiguous date: day-first or month-first? give --date-format %d.%m.%Y or --date-format %m.%d.%Y";
    case '-':
        return "ambiguous date: day-first or month-first? give --date-format %d-%m-%Y or --date-format %m-%d-%Y";
    default:
        return "ambiguous date: day-first or month-first? give --date-format %d/%m/%Y or --date-format %m/%d/%Y";
    }
}

bool IsDateSeparator(char c) { return c == '-' || c == '/' || c == '.'; }

}  // namespace

// The order of attempts matters: the integer test must precede the general dates, which rely on a
// text of digits alone having been dealt with, unless it has eight digits.
TimeParse ParseTime(std::string_view text, const TimeRules& rules) {
    if (text.empty()) {
        return Fail(NotATime, 0);
    }
    // YYYY-MM-DD, by far the most common form, without the general search.
    if (text.size() >= 10 && text[4] == '-' && text[7] == '-' && IsDigit(text[0]) && IsDigit(text[1]) &&
        IsDigit(text[2]) && IsDigit(text[3]) && IsDigit(text[5]) && IsDigit(text[6]) && IsDigit(text[8]) &&
        IsDigit(text[9]) && (text.size() == 10 || !IsDigit(text[10]))) {
        const int year = (text[0] - '0') * 1000 + (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
        const int month = (text[5] - '0') * 10 + (text[6] - '0');
        const int day = (text[8] - '0') * 10 + (text[9] - '0');
        if (month < 1 || month > 12) {
            return Fail("month out of range", 5);
        }
        // The limit depends on the year as well: 2024-02-29 passes and 2023-02-29 fails, reported
        // at the day's position 8.
        if (day < 1 || day > text::DaysInMonth(year, month)) {
            return Fail("no such day in that month", 8);
        }
        TimeParse parse;
        parse.Style.MonthPadded = month < 10 ? 1 : -1;
        parse.Style.DayPadded = day < 10 ? 1 : -1;
        // Midnight of the date: 2024-03-01 is day 19783 since 1970-01-01, which gives 1709251200
        // seconds.
        parse.Local = text::DaysFromCivil(year, month, day) * text::SecondsPerDay;
        // YYYY-MM-DDTHH:MM:SS[Z], the common date-time, also without the general search.
        const std::size_t size = text.size();
        if ((size == 19 || (size == 20 && text[19] == 'Z')) && (text[10] == 'T' || text[10] == ' ') &&
            text[13] == ':' && text[16] == ':' && IsDigit(text[11]) && IsDigit(text[12]) && IsDigit(text[14]) &&
            IsDigit(text[15]) && IsDigit(text[17]) && IsDigit(text[18])) {
            const int hour = (text[11] - '0') * 10 + (text[12] - '0');
            const int minute = (text[14] - '0') * 10 + (text[15] - '0');
            const int second = (text[17] - '0') * 10 + (text[18] - '0');
            // A clock out of range is not reported here. Nothing of it has been stored yet, so
            // FinishDateTime can read it again and name the faulty field.
            if (hour <= 23 && minute <= 59 && second <= 59) {
                parse.Local += hour * 3600 + minute * 60 + second;
                parse.Style.ClockSeparator = text[10];
                parse.Style.ClockForm = TimeStyle::Clock::HourMinuteSecond;
                parse.Style.HourPadded = hour < 10 ? 1 : -1;
                parse.Style.OffsetForm = size == 20 ? TimeStyle::Offset::Z : TimeStyle::Offset::None;
                return parse;
            }
        }
        // Takes the date alone and the clock and offset forms that the test above leaves; 10 is
        // the position just after the date.
        return FinishDateTime(text, 10, parse);
    }
    // A bare integer: an epoch time, or a date YYYYMMDD.
    const bool negative = text[0] == '-' && rules.Epoch != EpochUnit::Detect && text.size() > 1;
    // A run longer than 20 digits does not count as an integer here and ends as NotATime further
    // down.
    const Digits integer = DigitRun(text, negative ? 1 : 0, 20);
    if (integer.Length + (negative ? 1 : 0) == text.size()) {
        EpochUnit unit = rules.Epoch;
        if (unit == EpochUnit::Detect) {
            // Without a given unit the number of digits decides: 1700000000 has 10 and is seconds,
            // 1700000000000 has 13 and is milliseconds, 20240301 has 8 and goes on as a date. With
            // a unit given, even eight digits are an epoch.
            if (integer.Length >= 9 && integer.Length <= 11) {
                unit = EpochUnit::Seconds;
            } else if (integer.Length >= 12 && integer.Length <= 14) {
                unit = EpochUnit::Milliseconds;
            } else if (integer.Length != 8) {
                return Fail("a number that is neither a date YYYYMMDD nor epoch seconds or milliseconds of our "
                            "times (give --epoch s or --epoch ms)",
                            0);
            }
        }
        if (unit != EpochUnit::Detect) {
            return ParseEpoch(text, unit);
        }
    }

    TimeParse parse;
    TimeStyle& style = parse.Style;
    // The limit of 9 is one more than a compact date needs, so nine or more digits show as such
    // and match no branch.
    const Digits first = DigitRun(text, 0, 9);
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    std::size_t at = 0;
    std::size_t monthAt = 0;
    std::size_t dayAt = 0;
    if (first.Length == 8) {
        // Zero makes FormatTime write no separators. The padding fields stay at -1, which it
        // writes as two digits.
        style.DateSeparator = 0;
        year = first.Value / 10000;
        month = first.Value / 100 % 100;
        day = first.Value % 100;
        monthAt = 4;
        dayAt = 6;
        at = 8;
    } else if (first.Length == 4) {
        const char separator = text.size() > 4 ? text[4] : 0;
        const Digits m = DigitRun(text, 5, 2);
        const std::size_t second = 5 + m.Length;
        const Digits d = DigitRun(text, second + 1, 2);
        // Both separators must be the same, so 2024-3/1 is refused. For 2024/3/1 the second
        // separator is at 6, the day at 7, and the rest starts at 8.
        if (!IsDateSeparator(separator) || m.Length == 0 || second >= text.size() || text[second] != separator ||
            d.Length == 0) {
            return Fail(NotATime, 0);
        }
        style.DateSeparator = separator;
        year = first.Value;
        month = m.Value;
        day = d.Value;
        style.MonthPadded = Padding(m);
        style.DayPadded = Padding(d);
        monthAt = 5;
        dayAt = second + 1;
        at = dayAt + d.Length;
    } else if (first.Length == 1 || first.Length == 2) {
        // In bounds without a test, because a text of only one or two digits has already returned
        // from the integer part above.
        const char separator = text[first.Length];
        const Digits b = DigitRun(text, first.Length + 1, 2);
        const std::size_t yearSeparator = first.Length + 1 + b.Length;
        const Digits y = DigitRun(text, yearSeparator + 1, 4);
        // The year must have exactly four digits; the last test catches a fifth, as in 1/3/20240,
        // which the limited run would not show.
        if (!IsDateSeparator(separator) || b.Length == 0 || yearSeparator >= text.size() ||
            text[yearSeparator] != separator || y.Length != 4 ||
            (yearSeparator + 5 < text.size() && IsDigit(text[yearSeparator + 5]))) {
            return Fail(NotATime, 0);
        }
        DateOrder order = rules.Order;
        if (order == DateOrder::YearFirst) {
            return Fail("expected the year first, as --date-format says", 0);
        }
        // A value above 12 can only be the day: 27/09/2000 is day-first, 09/27/2000 month-first.
        // 03/04/2024 is refused, while 05/05/2024 reads the same either way and stays Unknown.
        // With both above 12 the order also stays Unknown, and the month check below fails.
        if (order == DateOrder::Unknown) {
            if (first.Value > 12 && b.Value <= 12) {
                order = DateOrder::DayFirst;
            } else if (b.Value > 12 && first.Value <= 12) {
                order = DateOrder::MonthFirst;
            } else if (first.Value != b.Value && first.Value <= 12) {
                return Fail(AmbiguousDate(separator), 0);
            }
        }
        style.Order = order;
        style.DateSeparator = separator;
        // Unknown takes the month-first positions, which makes no difference to the date when both
        // values are equal.
        const bool dayFirst = order == DateOrder::DayFirst;
        month = dayFirst ? b.Value : first.Value;
        day = dayFirst ? first.Value : b.Value;
        style.MonthPadded = Padding(dayFirst ? b : first);
        style.DayPadded = Padding(dayFirst ? first : b);
        monthAt = dayFirst ? first.Length + 1 : 0;
        dayAt = dayFirst ? 0 : first.Length + 1;
        year = y.Value;
        at = yearSeparator + 5;
    } else {
        return Fail(NotATime, 0);
    }
    // The month is checked before the day, whose limit is looked up by month.
    if (month < 1 || month > 12) {
        return Fail("month out of range", monthAt);
    }
    if (day < 1 || day > text::DaysInMonth(year, static_cast<int>(month))) {
        return Fail("no such day in that month", dayAt);
    }
    parse.Local = text::DaysFromCivil(year, static_cast<int>(month), static_cast<int>(day)) * text::SecondsPerDay;
    return FinishDateTime(text, at, parse);
}

TimeParse ParseTimeOfDay(std::string_view text) {
    TimeParse parse;
    // The comma marks a clock from a field of its own; FormatTime writes it between the date and
    // the clock.
    parse.Style.ClockSeparator = ',';
    std::size_t at = 0;
    // There is no date here, so Local receives just the seconds since midnight.
    if (const char* problem = ParseClock(text, at, parse.Style, parse.Local)) {
        return Fail(problem, at);
    }
    if (const char* problem = ParseOffset(text, at, parse)) {
        return Fail(problem, at);
    }
    return parse;
}

// The literal sizes 8 and 4 in FitStyle rest on this layout, so they have to change together with
// these numbers.
static_assert(sizeof(TimeStyle) == 12 && offsetof(TimeStyle, Order) == 8, "TimeStyle: one block of shared fields");

bool FitStyle(TimeStyle& column, const TimeStyle& bar) {
    const auto* const known = reinterpret_cast<unsigned char*>(&column);
    const auto* const seen = reinterpret_cast<const unsigned char*>(&bar);
    // The shared fields have no open state, so a single different byte, such as another separator,
    // settles the mismatch.
    if (std::memcmp(known, seen, 8) != 0) {
        return false;
    }
    if (std::memcmp(known + 8, seen + 8, 4) == 0) {
        return true;
    }
    // Fields a time may leave open (-1, Unknown) fit anything, and the column learns them.
    const auto fit = [](auto& have, auto value, auto open) {
        if (value == open || have == value) {
            return true;
        }
        if (have == open) {
            have = value;
            return true;
        }
        return false;
    };
    // Works on a copy, because a later field may fail after an earlier one was learnt; the column
    // then has to stay as it was. A column with MonthPadded -1 takes 1 from a bar, and a later bar
    // with 0 no longer fits.
    TimeStyle learnt = column;
    const bool fits = fit(learnt.MonthPadded, bar.MonthPadded, std::int8_t{-1}) &&
                      fit(learnt.DayPadded, bar.DayPadded, std::int8_t{-1}) &&
                      fit(learnt.HourPadded, bar.HourPadded, std::int8_t{-1}) &&
                      fit(learnt.Order, bar.Order, DateOrder::Unknown);
    if (fits) {
        column = learnt;
    }
    return fits;
}

namespace {

// Needs a value from 0 to 99, as anything larger would give a character that is no digit.
char* Put2(char* out, std::int64_t value) {
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
}

// One or two digits, as the style pads values below 10.
char* PutField(char* out, std::int64_t value, std::int8_t padded) {
    // Only a known 0 drops the leading zero; -1, where no value below 10 was seen, is written with
    // two digits.
    if (value < 10 && padded == 0) {
        *out = static_cast<char>('0' + value);
        return out + 1;
    }
    return Put2(out, value);
}

}  // namespace

// The caller provides room for TimeTextMaxLength characters. No terminating zero is written, so
// the returned end is the only mark of the length.
char* FormatTime(char* out, const TimeStyle& style, std::int64_t local, std::int32_t offset) {
    if (style.Form != TimeStyle::Kind::Date) {
        // Undoes the division made by ParseEpoch. An epoch is written without date fields or
        // offset.
        const std::int64_t value = style.Form == TimeStyle::Kind::EpochMilliseconds ? local * 1000 : local;
        return std::to_chars(out, out + TimeTextMaxLength, value).ptr;
    }
    const text::DayTime split = text::SplitDays(local);
    const text::CivilDate date = text::CivilFromDays(split.Days);
    // Four digits in two halves: 2024 gives 20 and 24.
    const auto putYear = [&] {
        out = Put2(out, date.Year / 100 % 100);
        out = Put2(out, date.Year % 100);
    };
    const auto separator = [&] {
        if (style.DateSeparator != 0) {
            *out++ = style.DateSeparator;
        }
    };
    switch (style.Order) {
    case DateOrder::DayFirst:
        out = PutField(out, date.Day, style.DayPadded);
        separator();
        out = PutField(out, date.Month, style.MonthPadded);
        separator();
        putYear();
        break;
    // Unknown is written month-first, just as ParseTime took it.
    case DateOrder::MonthFirst:
    case DateOrder::Unknown:
        out = PutField(out, date.Month, style.MonthPadded);
        separator();
        out = PutField(out, date.Day, style.DayPadded);
        separator();
        putYear();
        break;
    case DateOrder::YearFirst:
        putYear();
        separator();
        out = PutField(out, date.Month, style.MonthPadded);
        separator();
        out = PutField(out, date.Day, style.DayPadded);
        break;
    }
    if (style.ClockForm == TimeStyle::Clock::None) {
        return out;
    }
    *out++ = style.ClockSeparator;
    // The parts come from the second of the day: 45000 gives hour 12, minute 750 % 60 = 30 and
    // second 0.
    const std::int64_t hour = split.Second / 3600;
    const std::int64_t minute = split.Second / 60 % 60;
    const std::int64_t second = split.Second % 60;
    if (style.ClockForm == TimeStyle::Clock::Compact) {
        out = Put2(out, hour);
        out = Put2(out, minute);
        out = Put2(out, second);
    } else {
        out = PutField(out, hour, style.HourPadded);
        *out++ = ':';
        out = Put2(out, minute);
        if (style.ClockForm == TimeStyle::Clock::HourMinuteSecond) {
            *out++ = ':';
            out = Put2(out, second);
            if (style.FractionDigits > 0) {
                *out++ = style.FractionSeparator;
                // The fraction is made of zeros alone, since ParseClock accepts no other digit
                // there.
                for (std::uint8_t i = 0; i < style.FractionDigits; ++i) {
                    *out++ = '0';
                }
            }
        }
    }
    if (style.OffsetForm == TimeStyle::Offset::None) {
        return out;
    }
    if (style.SpaceBeforeOffset) {
        *out++ = ' ';
    }
    switch (style.OffsetForm) {
    case TimeStyle::Offset::Z:
        *out++ = 'Z';
        break;
    case TimeStyle::Offset::LowerZ:
        *out++ = 'z';
        break;
    case TimeStyle::Offset::Utc:
        *out++ = 'U';
        *out++ = 'T';
        *out++ = 'C';
        break;
    default: {
        // Sign and size are split so that the divisions work on a positive number: -19800 gives a
        // minus, then 19800 / 3600 = 5 and 330 % 60 = 30, written -05:30.
        const std::int32_t size = offset < 0 ? -offset : offset;
        *out++ = offset < 0 ? '-' : '+';
        out = Put2(out, size / 3600);
        if (style.OffsetForm == TimeStyle::Offset::HoursColonMinutes) {
            *out++ = ':';
        }
        // The form with hours alone was read without minutes, so none are written back.
        if (style.OffsetForm != TimeStyle::Offset::Hours) {
            out = Put2(out, size / 60 % 60);
        }
        break;
    }
    }
    return out;
}

std::string FormatTimeText(const TimeStyle& style, std::int64_t local, std::int32_t offset) {
    char buffer[TimeTextMaxLength];
    // The string is built from the start and end pointers, as the buffer has no terminator.
    return std::string(buffer, FormatTime(buffer, style, local, offset));
}

DateFormatParse ParseDateFormat(std::string_view pattern) {
    DateFormatParse parse;
    std::string letters;
    std::string between;   // the literal text between the date's three fields
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            // Collects the letters without their percent signs: %d/%m/%Y %H:%M gives dmYHM, split
            // below into dmY and HM, with two slashes kept as the text between the date fields.
            letters += pattern[++i];
        } else if (letters.size() == 1 || letters.size() == 2) {
            between += pattern[i];
        }
    }
    const std::string date = letters.substr(0, 3);
    const std::string clock = letters.size() > 3 ? letters.substr(3) : "";
    const bool separated = between.size() == 2 && between[0] == between[1] && IsDateSeparator(between[0]);
    // Only the year-first order may go without separators, matching ParseTime, which reads
    // YYYYMMDD but needs separators when the year comes last.
    if (date == "Ymd" && (separated || between.empty())) {
        parse.Order = DateOrder::YearFirst;
    } else if (date == "mdY" && separated) {
        parse.Order = DateOrder::MonthFirst;
    } else if (date == "dmY" && separated) {
        parse.Order = DateOrder::DayFirst;
    }
    // An unsupported clock also discards an order already recognised, so an error never comes with
    // a usable Order.
    if (parse.Order == DateOrder::Unknown || !(clock.empty() || clock == "HM" || clock == "HMS")) {
        parse.Order = DateOrder::Unknown;
        parse.Error = "--date-format " + std::string(pattern) +
                      ": supported are %Y, %m and %d in the order Y m d, m d Y or d m Y, separated by -, / or ., "
                      "then optionally %H:%M or %H:%M:%S (such as %d/%m/%Y %H:%M)";
    }
    return parse;
}
