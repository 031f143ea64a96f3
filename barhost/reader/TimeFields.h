// What reading and writing times share: the names of the months, the powers of ten of the epoch
// units, the separators of a date's fields.
#pragma once

#include <text/Ascii.h>

#include <cstdint>
#include <string_view>

using text::IsDigit;

constexpr bool IsDateSeparator(char c) { return c == '-' || c == '/' || c == '.'; }

// Seconds, milli-, micro- and nanoseconds: a second in each.
inline constexpr std::int64_t Powers10[] = {1, 1000, 1000000, 1000000000};

inline constexpr std::string_view MonthNames[] = {"january",   "february", "march",    "april",
                                                  "may",       "june",     "july",     "august",
                                                  "september", "october",  "november", "december"};
