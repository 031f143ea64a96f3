/*
 * Turns ISO dates and times of day into whole seconds, and seconds back into text. Parsing goes
 * from left to right: a date at fixed positions, then a clock, then an optional UTC offset, and
 * the first fault ends it with a message and a position. The clock parser serves both public
 * parsers and stops after what it understood, so each caller must check what text is left. Writing
 * fills a caller's buffer, and the string functions build on that.
 */
#include "IsoTime.h"

#include <charconv>

#include <text/Calendar.h>

namespace {

using text::SecondsPerDay;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// count digits at text[at], or -1 when they are not all there.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
    // Tested first, so that the loop can index without checks. Signs and spaces are not digits
    // either, so a result of -1 can only mean failure.
    if (at + count > text.size()) {
        return -1;
    }
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!IsDigit(text[i])) {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Why a text is no time, and where; Problem is null for a time.
struct Fault {
    const char* Problem = nullptr;
    std::size_t Offset = 0;
};

IsoTimeParse Result(std::int64_t seconds, bool hasTimeOfDay) {
    IsoTimeParse parse;
    parse.Time = IsoTime{seconds, hasTimeOfDay};
    return parse;
}

// Time stays empty here. Problem must not be null, since a string_view cannot be made from a null
// pointer.
IsoTimeParse Result(Fault fault) {
    IsoTimeParse parse;
    parse.Problem = fault.Problem;
    parse.Offset = fault.Offset;
    return parse;
}

// HH:MM[:SS[.000]] at text[at] into seconds; on success at is moved past it. Small results and
// no nested structs: this runs once per bar.
Fault ParseClock(std::string_view text, std::size_t& at, std::int64_t& seconds) {
    const int hour = Digits(text, at, 2);
    // Digits vouches only for the two characters of the hour, so the length is tested before the
    // colon is looked at.
    if (hour < 0 || at + 2 >= text.size() || text[at + 2] != ':') {
        return {"expected a time of day HH:MM or HH:MM:SS", at};
    }
    const int minute = Digits(text, at + 3, 2);
    if (minute < 0) {
        return {"expected a time of day HH:MM or HH:MM:SS", at + 3};
    }
    if (hour > 23) {
        return {"hour out of range", at};
    }
    if (minute > 59) {
        return {"minute out of range", at + 3};
    }
    at += 5;
    int second = 0;
    if (at < text.size() && text[at] == ':') {
        second = Digits(text, at + 1, 2);
        if (second < 0) {
            return {"expected two digits of seconds", at + 1};
        }
        // 60 is a leap second; bars are not stamped with one.
        if (second > 59) {
            return {"second out of range", at + 1};
        }
        at += 3;
        if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
            const std::size_t fraction = at;
            ++at;
            if (at >= text.size() || !IsDigit(text[at])) {
                return {"expected digits after the decimal sign", at};
            }
            // Any number of zeros passes: 12:30:05.000 is accepted, while 12:30:05.250 is refused
            // with the position of the decimal sign.
            for (; at < text.size() && IsDigit(text[at]); ++at) {
                if (text[at] != '0') {
                    return {"fractions of a second are not supported (times are whole seconds)", fraction};
                }
            }
        }
    }
    // 09:30:15 gives 32400 + 1800 + 15 = 34215.
    seconds = hour * 3600 + minute * 60 + second;
    return {};
}

}  // namespace

IsoTimeParse ParseIsoTime(std::string_view text) {
    constexpr const char* notIso = "expected an ISO date YYYY-MM-DD or date-time YYYY-MM-DDTHH:MM:SS";
    const int year = Digits(text, 0, 4);
    // The length test has to stand before the two dashes are read: four digits alone would get
    // past the year.
    if (year < 0 || text.size() < 10 || text[4] != '-' || text[7] != '-') {
        return Result({notIso, 0});
    }
    const int month = Digits(text, 5, 2);
    const int day = Digits(text, 8, 2);
    if (month < 0 || day < 0) {
        return Result({notIso, std::size_t{month < 0 ? 5u : 8u}});
    }
    if (month < 1 || month > 12) {
        return Result({"month out of range", 5});
    }
    if (day < 1 || day > text::DaysInMonth(year, month)) {
        return Result({"no such day in that month", 8});
    }
    std::int64_t seconds = text::DaysFromCivil(year, month, day) * SecondsPerDay;
    if (text.size() == 10) {
        return Result(seconds, false);
    }
    if (text[10] != 'T' && text[10] != 't' && text[10] != ' ') {
        return Result({"expected T or a space between date and time", 10});
    }
    std::size_t at = 11;
    std::int64_t clock = 0;
    if (const Fault fault = ParseClock(text, at, clock); fault.Problem != nullptr) {
        return Result(fault);
    }
    seconds += clock;
    if (at < text.size()) {
        const char sign = text[at];
        // Z counts only as the last character; with anything after it, the text falls through to
        // the last branch and is refused.
        if ((sign == 'Z' || sign == 'z') && at + 1 == text.size()) {
            at += 1;
        } else if (sign == '+' || sign == '-') {
            const std::size_t offsetAt = at;
            const int hours = Digits(text, at + 1, 2);
            int minutes = 0;
            // Moves past the sign and the hours even if they were not there, so at may now lie
            // beyond the end. The bounds test below and the final comparison with the size both
            // allow for that. For +05:30 it steps over the colon and the minutes to the end
            // exactly; for +05 it is there already, and the minutes stay 0.
            at += 3;
            if (hours >= 0 && at < text.size()) {
                at += text[at] == ':' ? 1 : 0;
                minutes = Digits(text, at, 2);
                at += 2;
            }
            if (hours < 0 || minutes < 0 || at != text.size()) {
                return Result({"expected a UTC offset Z, +HH, +HH:MM or +HHMM", offsetAt});
            }
            if (hours > 23 || minutes > 59) {
                return Result({"UTC offset out of range", offsetAt});
            }
            // 12:00+05:30 has an offset of 19800, so 43200 becomes 23400, which is 06:30 UTC. The
            // result may fall on the day before or after the written date.
            const std::int64_t offset = hours * 3600 + minutes * 60;
            // Local time = UTC + offset.
            seconds += sign == '+' ? -offset : offset;
        } else {
            return Result({"unexpected text after the time of day", at});
        }
    }
    return Result(seconds, true);
}

IsoTimeParse ParseTimeOfDay(std::string_view text) {
    std::size_t at = 0;
    std::int64_t seconds = 0;
    if (const Fault fault = ParseClock(text, at, seconds); fault.Problem != nullptr) {
        return Result(fault);
    }
    // No UTC offset is taken here: 09:30Z fails at position 5.
    if (at != text.size()) {
        return Result({"unexpected text after the time of day", at});
    }
    return Result(seconds, true);
}

char* WriteIsoTime(char* out, std::int64_t seconds, bool withTimeOfDay) {
    const text::DayTime split = text::SplitDays(seconds);
    const auto secondOfDay = static_cast<unsigned>(split.Second);
    const text::CivilDate date = text::CivilFromDays(split.Days);
    if (date.Year < 0 || date.Year > 9999) {
        // The buffer is just large enough: the longest 64-bit number has 19 digits and a minus
        // sign, 20 characters, as many as a full date-time.
        return std::to_chars(out, out + IsoTimeMaxLength, seconds).ptr;
    }
    // Writes exactly two digits, so value must be below 100; the year is therefore put in two
    // halves.
    const auto put2 = [out](std::size_t at, unsigned value) {
        out[at] = static_cast<char>('0' + value / 10);
        out[at + 1] = static_cast<char>('0' + value % 10);
    };
    const auto y = static_cast<unsigned>(date.Year);
    put2(0, y / 100);
    put2(2, y % 100);
    out[4] = '-';
    put2(5, static_cast<unsigned>(date.Month));
    out[7] = '-';
    put2(8, static_cast<unsigned>(date.Day));
    if (!withTimeOfDay) {
        return out + 10;
    }
    out[10] = 'T';
    // 34215 gives 9 here, then 570 % 60 = 30 minutes and 15 seconds.
    put2(11, secondOfDay / 3600);
    out[13] = ':';
    put2(14, secondOfDay / 60 % 60);
    out[16] = ':';
    put2(17, secondOfDay % 60);
    out[19] = 'Z';
    return out + 20;
}

void AppendIsoTime(std::string& out, std::int64_t seconds, bool withTimeOfDay) {
    char buffer[IsoTimeMaxLength];
    // The buffer has no terminating zero; the returned end pointer is what bounds the text.
    out.append(buffer, WriteIsoTime(buffer, seconds, withTimeOfDay));
}

std::string FormatIsoTime(std::int64_t seconds, bool withTimeOfDay) {
    std::string text;
    AppendIsoTime(text, seconds, withTimeOfDay);
    return text;
}
