/*
 * Recomputes the swing index and its running total directly from the bars, as a yardstick for the
 * plug-in's series. The order of the arithmetic matters, because results are compared bit for bit.
 */
#include "fuzzdriver/ReferenceAsi.h"

#include <cmath>

namespace {

constexpr double Tolerance = 1e-7;

// a tolerantly greater than b: the difference is neither inside the open band (-1e-7, 1e-7) nor below
// it, which leaves NaN and -1e-7 itself on the greater side.
bool Greater(double a, double b) {
    const double d = a - b;
    // A difference of 5e-8 is not greater, but NaN is, since every comparison with NaN is false.
    return !(d < Tolerance) || d == -Tolerance;
}

bool TolerantlyZero(double d) { return std::fabs(d) < Tolerance; }

}  // namespace

ReferencePass ForwardPass(const std::vector<BarRecord>& bars, std::size_t first, std::size_t end) {
    ReferencePass pass;
    pass.First = first;
    double swing = 0.0;
    double total = 0.0;
    for (std::size_t i = first; i < end && i < bars.size(); ++i) {
        const BarRecord& bar = bars[i];
        // Bar 0 has no predecessor and serves as its own.
        const BarRecord& before = i == 0 ? bars[0] : bars[i - 1];
        const double highGap = std::fabs(bar.High - before.Close);
        const double lowGap = std::fabs(bar.Low - before.Close);
        const double range = std::fabs(bar.High - bar.Low);
        const double prevBody = std::fabs(before.Close - before.Open);

        double divisor = prevBody * 0.25 + range;
        if (Greater(highGap, lowGap) && Greater(highGap, range)) {
            divisor = (highGap - lowGap * 0.5) + prevBody * 0.25;
        } else if (Greater(lowGap, range) && Greater(lowGap, highGap)) {
            divisor = (lowGap - highGap * 0.5) + prevBody * 0.25;
        }
        const double move =
            ((bar.Close - before.Close) + (before.Close - before.Open) * 0.25) + (bar.Close - bar.Open) * 0.5;
        // A divisor within the tolerance of zero leaves the previous bar's swing in place, and it
        // is added to the total again.
        if (!TolerantlyZero(divisor)) {
            const double largerGap = Greater(highGap, lowGap) ? highGap : lowGap;
            swing = ((50.0 * move) / divisor) * largerGap;
        }
        total = i == 0 ? swing : total + swing;
        pass.Swing.push_back(swing);
        pass.Total.push_back(total);
    }
    return pass;
}
