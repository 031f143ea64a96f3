/*
 * Runs the masked arithmetic one bar at a time: BarSwing gives a candidate and a mask from a bar
 * and the one before, and LimitCarry selects, stores and sums, so bars must go in order.
 */
#include "LimitArithmetic.h"
#include "LimitLoop.h"

void LimitBranchFreePass(const std::vector<BarRecord>& bars, LimitSeries& series) {
    LimitCarry carry(series.Swing.data(), series.Total.data(), series.Stored);
    const std::size_t count = bars.size();
    for (std::size_t i = 0; i < count; ++i) {
        const BarRecord& bar = bars[i];
        // On bar 0 the bar before is bar 0 itself.
        const BarRecord& before = bars[i == 0 ? 0 : i - 1];
        const SwingTerms<double> terms =
            BarSwing(bar.Open, bar.High, bar.Low, bar.Close, before.Open, before.Close);
        carry.Bar(i, terms.Candidate, terms.Nonzero);
    }
    series.Stored = carry.Stored;
}
