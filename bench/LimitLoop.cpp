/*
 * Walks the bars once, pairing each with the one before it, and writes a swing index and a running
 * total per bar into the caller's series. Three distances choose the divisor; when it counts as
 * zero, an earlier swing index is repeated. Stored outlives the call, so a second pass starts from
 * what the first one left.
 */
#include "LimitLoop.h"

#include "runtime/TolerantCompare.h"

#include <cmath>

void LimitPass(const std::vector<BarRecord>& bars, LimitSeries& series) {
    const std::size_t count = bars.size();
    double* swing = series.Swing.data();
    double* total = series.Total.data();
    std::size_t stored = series.Stored;
    for (std::size_t i = 0; i < count; ++i) {
        const BarRecord& bar = bars[i];
        // On bar 0 the bar before is bar 0 itself.
        const BarRecord& before = bars[i == 0 ? 0 : i - 1];

        const double highGap = std::fabs(bar.High - before.Close);
        const double lowGap = std::fabs(bar.Low - before.Close);
        const double range = std::fabs(bar.High - bar.Low);
        const double prevBody = std::fabs(before.Close - before.Open);

        double divisor = 0.0;
        // Equal largest distances fail both tests and take the last branch. With gaps 3 and 1,
        // range 2 and previous body 4, the divisor is (3 - 0.5) + 1 = 3.5.
        if (DblGreater(highGap, lowGap) && DblGreater(highGap, range)) {
            divisor = (highGap - lowGap * 0.5) + prevBody * 0.25;
        } else if (DblGreater(lowGap, range) && DblGreater(lowGap, highGap)) {
            divisor = (lowGap - highGap * 0.5) + prevBody * 0.25;
        } else {
            divisor = prevBody * 0.25 + range;
        }
        const double move =
            ((bar.Close - before.Close) + (before.Close - before.Open) * 0.25) + (bar.Close - bar.Open) * 0.5;

        // Must be read before swing[i] is overwritten. On an unfilled series bar 0 falls back to
        // 0.0.
        double swingIndex = stored > 0 ? swing[stored - 1] : 0.0;
        if (DblNotEqual(divisor, 0.0)) {
            const double ratio = (50.0 * move) / divisor;
            swingIndex = ratio * (DblGreater(highGap, lowGap) ? highGap : lowGap);
        }
        swing[i] = swingIndex;
        // Stored never shrinks here: it follows the loop on a new series and stays at the end on a
        // filled one.
        if (stored <= i) {
            stored = i + 1;
        }
        // The sum restarts on bar 0; afterwards the previous total is the left operand.
        total[i] = i == 0 ? swingIndex : total[i - 1] + swingIndex;
    }
    series.Stored = stored;
}
