#include "LimitArithmetic.h"
#include "LimitLoop.h"

namespace {

// One field of the bars at b[0] .. b[Lanes - 1], a lane each.
Double2 LanesOf(const BarRecord* b, double BarRecord::*field) {
    Double2 lanes{};
    for (std::size_t lane = 0; lane < Lanes; ++lane) {
        lanes[lane] = b[lane].*field;
    }
    return lanes;
}

}  // namespace

void LimitVectorPass(const std::vector<BarRecord>& bars, LimitSeries& series) {
    const std::size_t count = bars.size();
    if (count == 0) {
        return;
    }
    LimitCarry carry(series.Swing.data(), series.Total.data(), series.Stored);
    const auto scalarBar = [&](std::size_t i) {
        const BarRecord& bar = bars[i];
        const BarRecord& before = bars[i == 0 ? 0 : i - 1];
        const SwingTerms<double> terms =
            BarSwing(bar.Open, bar.High, bar.Low, bar.Close, before.Open, before.Close);
        carry.Bar(i, terms.Candidate, terms.Nonzero);
    };
    // Bar 0, whose bar before is itself, alone; then Lanes bars at a time, and the rest one by one.
    scalarBar(0);
    std::size_t i = 1;
    for (; i + Lanes <= count; i += Lanes) {
        const BarRecord* b = &bars[i];
        const SwingTerms<Double2> terms =
            BarSwing(LanesOf(b, &BarRecord::Open), LanesOf(b, &BarRecord::High), LanesOf(b, &BarRecord::Low),
                     LanesOf(b, &BarRecord::Close), LanesOf(b - 1, &BarRecord::Open),
                     LanesOf(b - 1, &BarRecord::Close));
        for (std::size_t lane = 0; lane < Lanes; ++lane) {
            carry.Bar(i + lane, terms.Candidate[lane], static_cast<std::uint64_t>(terms.Nonzero[lane]));
        }
    }
    for (; i < count; ++i) {
        scalarBar(i);
    }
    series.Stored = carry.Stored;
}
