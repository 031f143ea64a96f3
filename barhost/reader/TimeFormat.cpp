// Writing times back as the input wrote them (TimeText.h), and the check that a time is written as
// its column writes them.
#include "reader/TimeFields.h"
#include "reader/TimeText.h"

#include <text/Calendar.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>

// The fields before Order are compared as raw bytes and must be equal; those from Order on may be
// open and are reconciled one by one in FitStyle.
constexpr std::size_t SharedStyleBytes = offsetof(TimeStyle, Order);
constexpr std::size_t OpenStyleBytes = sizeof(TimeStyle) - SharedStyleBytes;
// Five bytes for the five fields that FitStyle reconciles. A field added after Order, or padding
// at the end, stops the build here, because FitStyle would otherwise not take it into account.
static_assert(OpenStyleBytes == 5, "TimeStyle: one block of shared fields, then the open ones");

// Whether a bar's time is written as the column writes them. On success the column may change:
// with DayPadded at -1, a bar with 0 sets it to 0, and a later bar with 1 no longer fits.
bool FitStyle(TimeStyle& column, const TimeStyle& bar) {
    const auto* const known = reinterpret_cast<unsigned char*>(&column);
    const auto* const seen = reinterpret_cast<const unsigned char*>(&bar);
    if (std::memcmp(known, seen, SharedStyleBytes) != 0) {
        return false;
    }
    // Identical open fields need no merging.
    if (std::memcmp(known + SharedStyleBytes, seen + SharedStyleBytes, OpenStyleBytes) == 0) {
        return true;
    }
    // Fields a time may leave open (-1, Unknown) fit anything, and the column learns them.
    const auto fit = [](auto& have, auto value, auto open) {
        // An open value in the bar is accepted without changing the column, so what was learnt is
        // never forgotten.
        if (value == open || have == value) {
            return true;
        }
        if (have == open) {
            have = value;
            return true;
        }
        return false;
    };
    // Learning goes into a copy, since a later field may fail after an earlier one has been
    // learnt; a bar that does not fit must leave the column as it was.
    TimeStyle learnt = column;
    const bool fits = fit(learnt.MonthPadded, bar.MonthPadded, std::int8_t{-1}) &&
                      fit(learnt.DayPadded, bar.DayPadded, std::int8_t{-1}) &&
                      fit(learnt.HourPadded, bar.HourPadded, std::int8_t{-1}) &&
                      fit(learnt.LongSept, bar.LongSept, std::int8_t{-1}) &&
                      fit(learnt.Order, bar.Order, DateOrder::Unknown);
    if (fits) {
        column = learnt;
    }
    return fits;
}

namespace {

// Two digits for a value from 0 to 99; a larger one would give a character that is no digit.
char* Put2(char* out, std::int64_t value) {
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
}

// One or two digits, as the style pads values below 10.
char* PutField(char* out, std::int64_t value, std::int8_t padded) {
    // Only 0 drops the leading zero; a padding still open (-1) writes two digits, so 5 becomes 05.
    if (value < 10 && padded == 0) {
        *out = static_cast<char>('0' + value);
        return out + 1;
    }
    return Put2(out, value);
}

// A month's name in the written form.
char* PutMonthWord(char* out, std::int64_t month, const TimeStyle& style) {
    using Name = TimeStyle::MonthName;
    const Name form = style.MonthWord;
    // Needs a month from 1 to 12. The names are in lower case, which the capital arithmetic below
    // relies on.
    const std::string_view name = MonthNames[month - 1];
    const bool isShort = form == Name::Short || form == Name::ShortUpper || form == Name::ShortLower;
    const bool upper = form == Name::ShortUpper || form == Name::FullUpper;
    const bool lower = form == Name::ShortLower || form == Name::FullLower;
    // Only September has a four-letter short form, and only once LongSept is 1; while that is
    // open, three letters are written.
    const std::size_t shortLength = month == 9 && style.LongSept == 1 ? 4 : 3;
    const std::string_view word = isShort ? name.substr(0, shortLength) : name;
    for (std::size_t i = 0; i < word.size(); ++i) {
        // With neither upper nor lower case asked for, just the first letter is a capital: Sep.
        const bool capital = upper || (!lower && i == 0);
        *out++ = capital ? static_cast<char>(word[i] - 'a' + 'A') : word[i];
    }
    return out;
}

// An epoch time: the count of its unit, and the zeros of a fraction of seconds.
char* PutEpoch(char* out, const TimeStyle& style, std::int64_t local) {
    // The distance from EpochSeconds is the index into Powers10, so the epoch kinds must follow it
    // in that table's order. At index 1, 1700000000 becomes 1700000000000.
    const auto power =
        static_cast<std::size_t>(style.Form) - static_cast<std::size_t>(TimeStyle::Kind::EpochSeconds);
    out = std::to_chars(out, out + TimeTextMaxLength, local * Powers10[power]).ptr;
    if (style.FractionDigits > 0) {
        *out++ = '.';
        // The time is in whole seconds, so the fraction is zeros, as many as the style has digits.
        out = std::fill_n(out, style.FractionDigits, '0');
    }
    return out;
}

// 2024 is written as 20 and 24, or as 24 alone for a short year.
char* PutYear(char* out, const TimeStyle& style, std::int64_t year) {
    if (!style.ShortYear) {
        out = Put2(out, year / 100 % 100);
    }
    return Put2(out, year % 100);
}

char* PutMonth(char* out, const TimeStyle& style, std::int64_t month) {
    return style.MonthWord == TimeStyle::MonthName::None ? PutField(out, month, style.MonthPadded)
                                                         : PutMonthWord(out, month, style);
}

char* PutDate(char* out, const TimeStyle& style, const text::CivilDate& date) {
    const auto separator = [&] {
        // A separator of 0 means none, which gives dates such as 20240105.
        if (style.DateSeparator != 0) {
            *out++ = style.DateSeparator;
        }
    };
    switch (style.Order) {
    case DateOrder::DayFirst:
        out = PutField(out, date.Day, style.DayPadded);
        separator();
        out = PutMonth(out, style, date.Month);
        separator();
        return PutYear(out, style, date.Year);
    case DateOrder::MonthFirst:
    // An order not yet settled is written month first, so SettleOrder has to come before writing
    // if the dates are day first.
    case DateOrder::Unknown:
        out = PutMonth(out, style, date.Month);
        separator();
        out = PutField(out, date.Day, style.DayPadded);
        if (style.CommaAfterDay) {
            *out++ = ',';
        }
        separator();
        return PutYear(out, style, date.Year);
    case DateOrder::YearFirst: break;
    }
    out = PutYear(out, style, date.Year);
    separator();
    out = PutMonth(out, style, date.Month);
    separator();
    return PutField(out, date.Day, style.DayPadded);
}

// The time of day, second of the day 0 to 86399, with its AM or PM.
char* PutClock(char* out, const TimeStyle& style, std::int64_t secondOfDay) {
    const std::int64_t hour = secondOfDay / 3600;
    const std::int64_t minute = secondOfDay / 60 % 60;
    const std::int64_t second = secondOfDay % 60;
    const bool twelve = style.MeridiemForm != TimeStyle::Meridiem::None;
    // The compact clock ignores the hour's padding and has no colons: second 34205 is 093005.
    if (style.ClockForm == TimeStyle::Clock::Compact) {
        out = Put2(out, hour);
        out = Put2(out, minute);
        out = Put2(out, second);
    } else {
        // Maps 0 to 12, 12 to 12 and 13 to 1 for a twelve-hour clock.
        out = PutField(out, twelve ? (hour + 11) % 12 + 1 : hour, style.HourPadded);
        *out++ = ':';
        out = Put2(out, minute);
    }
    // A fraction follows seconds only; an hour and minute clock ends before this.
    if (style.ClockForm == TimeStyle::Clock::HourMinuteSecond) {
        *out++ = ':';
        out = Put2(out, second);
        if (style.FractionDigits > 0) {
            *out++ = style.FractionSeparator;
            out = std::fill_n(out, style.FractionDigits, '0');
        }
    }
    // AM or PM comes from the 24-hour value, since the hour as written no longer tells them apart.
    if (twelve) {
        if (style.SpaceBeforeMeridiem) {
            *out++ = ' ';
        }
        const bool upper = style.MeridiemForm == TimeStyle::Meridiem::Upper;
        *out++ = hour < 12 ? (upper ? 'A' : 'a') : (upper ? 'P' : 'p');
        *out++ = upper ? 'M' : 'm';
    }
    return out;
}

char* PutOffset(char* out, const TimeStyle& style, std::int32_t offset) {
    if (style.OffsetForm == TimeStyle::Offset::None) {
        return out;
    }
    if (style.SpaceBeforeOffset) {
        *out++ = ' ';
    }
    // Letter and word forms carry no number, so the offset is ignored for them; the numeric forms
    // go on below.
    switch (style.OffsetForm) {
    case TimeStyle::Offset::Z: *out++ = 'Z'; return out;
    case TimeStyle::Offset::LowerZ: *out++ = 'z'; return out;
    case TimeStyle::Offset::Utc: return std::copy_n("UTC", 3, out);
    case TimeStyle::Offset::Gmt: return std::copy_n("GMT", 3, out);
    default: break;
    }
    // The digits come from the size and the sign from the offset itself: -19800 gives -05:30 with
    // a colon, and zero takes a plus.
    const std::int32_t size = offset < 0 ? -offset : offset;
    *out++ = offset < 0 ? '-' : '+';
    out = Put2(out, size / 3600);
    if (style.OffsetForm == TimeStyle::Offset::HoursColonMinutes) {
        *out++ = ':';
    }
    // The form with hours alone leaves the minutes out.
    return style.OffsetForm == TimeStyle::Offset::Hours ? out : Put2(out, size / 60 % 60);
}

}  // namespace

// Expects local already shifted by the offset, which serves only for the suffix. Returns the end
// and writes no terminator. 1704447005 with a padded, year-first style, dashes and seconds gives
// 2024-01-05 09:30:05.
char* FormatTime(char* out, const TimeStyle& style, std::int64_t local, std::int32_t offset) {
    if (style.Form != TimeStyle::Kind::Date) {
        return PutEpoch(out, style, local);
    }
    const text::DayTime split = text::SplitDays(local);
    out = PutDate(out, style, text::CivilFromDays(split.Days));
    // A date without a clock ends here, with no offset after it.
    if (style.ClockForm == TimeStyle::Clock::None) {
        return out;
    }
    // The separator is repeated to its width, so columns aligned with several spaces come back the
    // same.
    out = std::fill_n(out, style.ClockSeparatorWidth, style.ClockSeparator);
    out = PutClock(out, style, split.Second);
    return PutOffset(out, style, offset);
}

std::string FormatTimeText(const TimeStyle& style, std::int64_t local, std::int32_t offset) {
    char buffer[TimeTextMaxLength];
    // The returned end gives the string its length, as the buffer is not terminated.
    return std::string(buffer, FormatTime(buffer, style, local, offset));
}
