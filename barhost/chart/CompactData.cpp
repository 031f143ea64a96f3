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

std::optional<TimeSteps> TimesAsSteps(std::span<const BarRecord> bars, std::span<const std::int64_t> clock) {
    const auto time = [&](std::size_t i) { return clock.empty() ? bars[i].Time : clock[i]; };
    TimeSteps steps;
    std::int64_t unit = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        if (time(i) > ExactInDouble || time(i) < -ExactInDouble) {
            return std::nullopt;
        }
        // Within 2^54: no overflow. The divisor found so far divides nearly every step.
        if (const std::int64_t step = i > 0 ? time(i) - time(i - 1) : 0; unit == 0 || step % unit != 0) {
            unit = std::gcd(unit, step);
        }
    }
    steps.Start = bars.empty() ? 0 : time(0);
    steps.Unit = unit == 0 ? 1 : unit;
    return steps;
}

}  // namespace chart
