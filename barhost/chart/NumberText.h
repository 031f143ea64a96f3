// Numbers as a person reads them on the charts' axes: thousands grouped with commas, large values
// with k, M, B or T.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace chart {

// "1,234,567".
std::string GroupedInteger(std::uint64_t value);

// A number in fixed notation ("-1234567.25") with commas between the thousands of its whole part
// ("-1,234,567.25").
std::string GroupThousands(std::string_view fixed);

// 10^exponent, as the decimal text "1e<exponent>" reads: the same double in the page's script.
double PowerOfTen(int exponent);

// The e with 10^e <= value * (1 + slack) < 10^(e + 1), for a finite value > 0: a slack of 1e-9 keeps
// a step of 10^e that came out a hair below it in its decade.
int DecimalExponent(double value, double slack = 0);

// The counts 1, 2, 5, 10, 20, 50, ... one after another.
std::size_t NextNiceCount(std::size_t count);

}  // namespace chart
