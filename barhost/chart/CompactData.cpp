#include "chart/CompactData.h"

#include <bit>
#include <cmath>
#include <limits>

namespace chart {

namespace {

// Whether the nearest count of 10^-decimals gives the price back exactly.
bool Fits(double price, int decimals) {
    const double power = PowersOfTen[static_cast<std::size_t>(decimals)];
    if (!(std::abs(price * power) < static_cast<double>(std::numeric_limits<std::int32_t>::max()))) {
        return false;  // too large, or not a number
    }
    // Bits, not ==: -0.0 must stay -0.0. A price of a half count is refused here, whichever way
    // PriceCount rounds it.
    return std::bit_cast<std::uint64_t>(static_cast<double>(PriceCount(price, decimals)) / power) ==
           std::bit_cast<std::uint64_t>(price);
}

bool AllFit(std::span<const BarRecord> bars, int decimals) {
    for (const BarRecord& bar : bars) {
        for (const double price : {bar.Open, bar.High, bar.Low, bar.Close}) {
            if (!Fits(price, decimals)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

std::optional<int> PriceDecimals(std::span<const BarRecord> bars) {
    // Tried on the first bars first, so that the whole is checked for few counts of decimals.
    const std::span<const BarRecord> head = bars.first(std::min<std::size_t>(bars.size(), 1000));
    for (int decimals = 0; decimals <= MaxPriceDecimals; ++decimals) {
        if (AllFit(head, decimals) && AllFit(bars.subspan(head.size()), decimals)) {
            return decimals;
        }
    }
    return std::nullopt;
}

bool PricesFitOffsets(std::span<const BarRecord> bars, int decimals) {
    constexpr std::int32_t Low = std::numeric_limits<std::int16_t>::min();
    constexpr std::int32_t High = std::numeric_limits<std::int16_t>::max();
    for (const BarRecord& bar : bars) {
        // Counts are 32-bit, so their differences fit 64 bits.
        const std::int64_t open = PriceCount(bar.Open, decimals);
        for (const double price : {bar.High, bar.Low, bar.Close}) {
            const std::int64_t offset = PriceCount(price, decimals) - open;
            if (offset < Low || offset > High) {
                return false;
            }
        }
    }
    return true;
}

bool OpensFitGaps(std::span<const BarRecord> bars, int decimals) {
    for (std::size_t i = 1; i < bars.size(); ++i) {
        const std::int64_t gap =
            std::int64_t{PriceCount(bars[i].Open, decimals)} - PriceCount(bars[i - 1].Close, decimals);
        if (gap < std::numeric_limits<std::int16_t>::min() ||
            gap > std::numeric_limits<std::int16_t>::max()) {
            return false;
        }
    }
    return true;
}

bool TimesFitSteps(std::span<const BarRecord> bars, std::span<const std::int64_t> clock) {
    const std::size_t n = bars.size();
    const auto time = [&](std::size_t i) { return clock.empty() ? bars[i].Time : clock[i]; };
    if (n == 0) {
        return true;
    }
    constexpr std::int64_t Exact = std::int64_t{1} << 53;
    if (time(0) > Exact || time(0) < -Exact) {
        return false;
    }
    for (std::size_t i = 1; i < n; ++i) {
        const std::int64_t a = time(i - 1);
        const std::int64_t b = time(i);
        // Steps of times far apart could overflow; those do not fit anyway.
        if ((a < 0) != (b < 0) && (a > Exact || a < -Exact || b > Exact || b < -Exact)) {
            return false;
        }
        const std::int64_t step = b - a;
        if (step > std::numeric_limits<std::int32_t>::max() ||
            step < std::numeric_limits<std::int32_t>::min()) {
            return false;
        }
    }
    return true;
}

}  // namespace chart
