// Smaller forms of the HTML chart's data, used only where they give back every value exactly: prices
// that all are whole numbers of hundredths (or of another power of ten) as 32-bit counts of them
// (high, low and close as 16-bit differences from the open, and the open as one from the close
// before, where they fit), and times as 32-bit steps from one bar to the next.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "BarRecord.h"

namespace chart {

// The most decimals a price may have to be sent as a count of 10^-decimals.
inline constexpr int MaxPriceDecimals = 8;

// 10^decimals, exactly, for 0 <= decimals <= MaxPriceDecimals.
inline constexpr std::array<double, MaxPriceDecimals + 1> PowersOfTen{1,   10,  100, 1e3, 1e4,
                                                                      1e5, 1e6, 1e7, 1e8};

// The least number of decimals d such that every price p of the bars is Count / 10^d for a 32-bit
// Count, with the division by 10^d (as both C++ and the browser do it, rounded once) giving back
// p's very bits; none when there is no such d.
std::optional<int> PriceDecimals(std::span<const BarRecord> bars);

// The count of a price that PriceDecimals allowed (so the nearest count is the one, and no half).
inline std::int32_t PriceCount(double price, int decimals) {
    const double scaled = price * PowersOfTen[static_cast<std::size_t>(decimals)];
    return static_cast<std::int32_t>(scaled + (scaled < 0 ? -0.5 : 0.5));
}

// Whether, with prices as counts of 10^-decimals, each bar's high, low and close lie within 16 bits
// of its open, so that they can go as differences from it.
bool PricesFitOffsets(std::span<const BarRecord> bars, int decimals);

// Whether, with prices as counts of 10^-decimals, each bar's open lies within 16 bits of the close
// before it, so that opens can go as gaps from those closes.
bool OpensFitGaps(std::span<const BarRecord> bars, int decimals);

// Whether the bars' times (clock[i] for bar i, or the bars' own where clock is empty) go from a
// first one that a double holds exactly by steps that fit 32 bits.
bool TimesFitSteps(std::span<const BarRecord> bars, std::span<const std::int64_t> clock);

}  // namespace chart
