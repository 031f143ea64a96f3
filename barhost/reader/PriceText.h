// Prices as exports write them: a decimal point or (--decimal-comma) a decimal comma, thousands
// separators only when asked for, and the ways a missing price is written.
#pragma once

#include <string_view>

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

// text without surrounding blanks.
PriceParse ParsePrice(std::string_view text, const PriceRules& rules);

// Why a malformed price may be so: a hint for the message ("" when there is none).
const char* PriceHint(std::string_view text, const PriceRules& rules);
