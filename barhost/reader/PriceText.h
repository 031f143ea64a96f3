// Prices as exports write them: a decimal point or (--decimal-comma) a decimal comma, thousands
// separators only when asked for, and the ways a missing price is written.
#pragma once

#include "reader/CsvReason.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

struct PriceRules {
    char Decimal = '.';
    char Thousands = 0;  // 0: none accepted
};

enum class PriceFault {
    None,
    Missing,    // empty, null, N/A, #N/A, -, NaN: no price at all (--skip-invalid drops the row)
    Malformed,  // anything else that is no number
    OutOfRange,
    Infinite,
};

struct PriceParse {
    double Value = 0.0;
    PriceFault Fault = PriceFault::None;
};

// Every form and fault: the general reading.
PriceParse ParsePriceText(std::string_view text, const PriceRules& rules);

// A plain decimal (an optional minus, digits, at most one point) whose digits, point left out, make
// a number m below 2^53 with k <= 22 digits after the point: m and 10^k are exact doubles and one
// division rounds m / 10^k correctly, so the value is the very double from_chars gives. False for
// anything else, which the general reading takes.
inline bool ReadPlainDecimal(std::string_view text, double& value) {
    static constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool negative = !text.empty() && text[0] == '-';
    std::size_t at = negative ? 1 : 0;
    std::uint64_t mantissa = 0;
    bool anyDigit = false;
    std::size_t digits = 0;  // from the first that is not a leading zero
    std::size_t point = 0;   // index of the point, 0 while none
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            digits += mantissa != 0 || c != '0' ? 1 : 0;
            if (digits > 19) {
                return false;
            }
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
        } else if (c == '.' && point == 0) {
            point = at + 1;
        } else {
            return false;
        }
    }
    const std::size_t decimals = point == 0 ? 0 : text.size() - point;
    if (!anyDigit || decimals > 22 || mantissa >= (std::uint64_t{1} << 53)) {
        return false;
    }
    const double magnitude = static_cast<double>(mantissa) / Powers[decimals];
    value = negative ? -magnitude : magnitude;
    return true;
}

// text without surrounding blanks. A plain number, the common case, is read right here.
inline PriceParse ParsePrice(std::string_view text, const PriceRules& rules) {
    if (rules.Decimal == '.' && rules.Thousands == 0 && !text.empty() && text[0] != '+') {
        if (double value = 0.0; ReadPlainDecimal(text, value)) {
            return {value, PriceFault::None};
        }
        double value = 0.0;
        const char* const end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
        if (error == std::errc() && stop == end && std::isfinite(value)) {
            return {value, PriceFault::None};
        }
    }
    return ParsePriceText(text, rules);
}

// The settings that read a malformed price as a number, as a hint said after the reason: " (read with
// --decimal-comma --thousands .)"; nothing when no setting reads it.
void SayPriceHint(CsvReason& reason, std::string_view text, const PriceRules& rules);
