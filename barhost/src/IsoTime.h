// ISO 8601 dates and date-times as seconds since 1970-01-01 00:00 UTC, the time unit of barhost.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct IsoTime {
    std::int64_t Seconds = 0;
    bool HasTimeOfDay = false;   // written with a time of day, not as a bare date
};

// A time, or why the text is none, with the offset in the text where it goes wrong.
struct IsoTimeParse {
    std::optional<IsoTime> Time;
    std::string_view Problem;
    std::size_t Offset = 0;
};

// YYYY-MM-DD, or YYYY-MM-DD followed by T or a space and HH:MM, HH:MM:SS or HH:MM:SS.fff (the fraction
// only if it is zero: times are whole seconds), then optionally Z or an offset +HH, +HH:MM or +HHMM
// (or -). Without an offset the time is UTC. Years 0000 to 9999.
IsoTimeParse ParseIsoTime(std::string_view text);

// HH:MM or HH:MM:SS (a fraction as above) as seconds after midnight.
IsoTimeParse ParseTimeOfDay(std::string_view text);

// Appends YYYY-MM-DD, or with withTimeOfDay YYYY-MM-DDTHH:MM:SSZ. Times outside the years 0000 to
// 9999 are written as plain seconds.
void AppendIsoTime(std::string& out, std::int64_t seconds, bool withTimeOfDay);
// The same into a buffer of at least IsoTimeMaxLength bytes; returns the end of the text.
inline constexpr std::size_t IsoTimeMaxLength = 20;
char* WriteIsoTime(char* out, std::int64_t seconds, bool withTimeOfDay);
std::string FormatIsoTime(std::int64_t seconds, bool withTimeOfDay);
