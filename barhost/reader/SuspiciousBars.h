// Bars that are read as they are but deserve a warning: prices that contradict each other (a high
// below the low, an open or close outside them), prices all zero (a placeholder row), and a bar far
// from both bars beside it (a misplaced decimal point, a price of another instrument). A bar far from
// the one before alone is a change of level (a split in unadjusted prices), which is no warning.
#pragma once

#include "BarRecord.h"

// A bar's range at least this many times above or below that of the bar before is far from it.
inline constexpr double FarFactor = 5.0;

// The range of a bar, which is all the check of neighbours needs.
struct PriceRange {
    double High = 0.0;
    double Low = 0.0;
};

inline bool IsFarFrom(const PriceRange& bar, const PriceRange& other) {
    // Ranges of positive prices only: a zero or negative price is no scale to compare with. A NaN
    // compares false throughout, so it is never far.
    return bar.Low > 0.0 && other.Low > 0.0 &&
           (bar.Low > other.High * FarFactor || bar.High * FarFactor < other.Low);
}

// Whether the bar is wrong in itself.
inline bool IsSuspicious(const BarRecord& bar) {
    const bool contradictory = bar.High < bar.Low || bar.Open < bar.Low || bar.Open > bar.High ||
                               bar.Close < bar.Low || bar.Close > bar.High;
    const bool zero = bar.Open == 0.0 && bar.High == 0.0 && bar.Low == 0.0 && bar.Close == 0.0;
    return contradictory || zero;
}

// Whether the bar between before and after stands out from both, the same way.
inline bool IsOutlier(const PriceRange& before, const PriceRange& bar, const PriceRange& after) {
    return IsFarFrom(bar, after) && IsFarFrom(bar, before) &&
           (bar.Low > before.High) == (bar.Low > after.High);
}
