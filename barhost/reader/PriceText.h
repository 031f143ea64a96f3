// Prices as exports write them: a decimal point or (--decimal-comma) a decimal comma, thousands
// separators only when asked for, and the ways a missing price is written.
#pragma once

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

struct PriceRules {
    char Decimal = '.';
    char Thousands = 0;   // 0: none accepted
};

enum class PriceFault {
    None,
    Missing,      // empty, null, N/A, #N/A, -, NaN: no price at all (--skip-invalid drops the row)
    Malformed,    // anything else that is no number
    OutOfRange,
    Infinite,
};

struct PriceParse {
    double Value = 0.0;
    PriceFault Fault = PriceFault::None;
};

// Every form and fault: the general reading.
PriceParse ParsePriceText(std::string_view text, const PriceRules& rules);

// text without surrounding blanks. A plain number, the common case, is read right here.
inline PriceParse ParsePrice(std::string_view text, const PriceRules& rules) {
    if (rules.Decimal == '.' && rules.Thousands == 0 && !text.empty() && text[0] != '+') {
        double value = 0.0;
        const char* const end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
        if (error == std::errc() && stop == end && std::isfinite(value)) {
            return {value, PriceFault::None};
        }
    }
    return ParsePriceText(text, rules);
}

// Why a malformed price may be so: a hint for the message ("" when there is none).
const char* PriceHint(std::string_view text, const PriceRules& rules);
