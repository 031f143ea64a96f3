/*
 * Turns numbers into axis text and finds the decimal steps around them. DecimalExponent relies on
 * PowerOfTen for its exact decade limits, and GroupedInteger passes its digits to GroupThousands.
 */
#include "chart/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace chart {

double PowerOfTen(int exponent) {
    const std::string text = "1e" + std::to_string(exponent);
    double value = 0;
    // Overflow and underflow report the same error and leave value unset, so the exponent's sign
    // tells them apart.
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc{}) {
        return exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;  // beyond the doubles
    }
    return value;
}

int DecimalExponent(double value, double slack) {
    const double slackened = value * (1 + slack);
    const double estimate = std::floor(std::log10(value));
    // An infinite estimate must not be cast to int; 400 lies beyond the doubles' exponents either
    // way.
    int exponent = std::isfinite(estimate) ? static_cast<int>(estimate) : estimate > 0 ? 400 : -400;
    // The logarithm may round across a decade, so exact powers settle it: 999.9999999999 with
    // slack 1e-9 moves from 2 to 3.
    while (exponent < 400 && PowerOfTen(exponent + 1) <= slackened) {
        ++exponent;
    }
    while (exponent > -400 && PowerOfTen(exponent) > slackened) {
        --exponent;
    }
    return exponent;
}

std::string GroupedInteger(std::uint64_t value) { return GroupThousands(std::to_string(value)); }

std::string GroupThousands(std::string_view fixed) {
    const std::size_t sign = !fixed.empty() && fixed.front() == '-' ? 1 : 0;
    const std::size_t point = std::min(fixed.find('.'), fixed.size());
    std::string out(fixed.substr(0, sign));
    for (std::size_t i = sign; i < point; ++i) {
        // In "-1234567.25" point is 8, so commas precede indices 2 and 5.
        if (i > sign && (point - i) % 3 == 0) {
            out += ',';
        }
        out += fixed[i];
    }
    out += fixed.substr(point);
    return out;
}

std::size_t NextNiceCount(std::size_t count) {
    std::size_t power = 1;
    while (count >= power * 10) {
        power *= 10;
    }
    // The result is strictly greater than count: 20 gives 50, 70 gives 100.
    const std::size_t leading = count / power;
    return leading < 2 ? 2 * power : leading < 5 ? 5 * power : 10 * power;
}

}  // namespace chart
