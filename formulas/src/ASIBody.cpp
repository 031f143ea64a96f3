#include "formulas/ASIBody.h"

#include "detail/Choose.h"
#include "runtime/HostCallAdapters.h"
#include "runtime/InstancePath.h"
#include "runtime/SeriesVar.h"
#include "runtime/TolerantCompare.h"

#include <cstdint>

void ASIBody(CSysFuncBase* funcs, const std::string& instancePath) {
    ASIFormula(instancePath).Bar(HostFuncs(funcs));
}

ASIFormula::ASIFormula(const std::string& instancePath)
    : SwingKey(WithSuffix(instancePath, "/v1")), ArgumentKey(WithSuffix(instancePath, "/s_ASI,3")),
      Sum(WithSuffix(instancePath, "/s_ASI,2")), PlotName("ASI") {}

// Flattened, so that the adapters, the series variables and the sum all inline into the bar.
[[gnu::flatten]] void ASIFormula::Bar(CSystemFuncs& sys) const {
    SeriesVar swingIndex(0.0, SwingKey, sys.GetBaseData(), true);

    // Each gap is |first - second| on data stream 0, both prices fetched from the host in that order
    // and the absolute value taken by the host too. Locals fix the order of the host calls, which an
    // expression leaves open; direct calls let every adapter inline into this body.
    const double gapHigh = checked::SysHigh(sys, 0, 0);
    const double gapHighPrevClose = checked::SysClose(sys, 0, 1);
    const double highGap = checked::SysAbs(sys, 0, 0, gapHigh - gapHighPrevClose);
    const double gapLow = checked::SysLow(sys, 0, 0);
    const double gapLowPrevClose = checked::SysClose(sys, 0, 1);
    const double lowGap = checked::SysAbs(sys, 0, 0, gapLow - gapLowPrevClose);
    const double rangeHigh = checked::SysHigh(sys, 0, 0);
    const double rangeLow = checked::SysLow(sys, 0, 0);
    const double range = checked::SysAbs(sys, 0, 0, rangeHigh - rangeLow);
    const double bodyPrevClose = checked::SysClose(sys, 0, 1);
    const double bodyPrevOpen = checked::SysOpen(sys, 0, 1);
    const double prevBody = checked::SysAbs(sys, 0, 0, bodyPrevClose - bodyPrevOpen);

    // The divisor by the larger gap, if it exceeds the range, else the range: every candidate is
    // computed and one chosen without a branch, since which one a bar takes is as unpredictable as its
    // prices.
    const std::uint64_t byHighGap =
        ChoiceMask(DblGreater(highGap, lowGap)) & ChoiceMask(DblGreater(highGap, range));
    const std::uint64_t byLowGap =
        ChoiceMask(DblGreater(lowGap, range)) & ChoiceMask(DblGreater(lowGap, highGap));
    const double divisor =
        Choose(byHighGap, (highGap - lowGap * 0.5) + prevBody * 0.25,
               Choose(byLowGap, (lowGap - highGap * 0.5) + prevBody * 0.25, prevBody * 0.25 + range));

    // Move = ((close - prevClose) + (prevClose - prevOpen) * 0.25) + (close - open) * 0.5, with every
    // price fetched afresh in this order.
    const double close1 = checked::SysClose(sys, 0, 0);
    const double prevClose1 = checked::SysClose(sys, 0, 1);
    const double prevClose2 = checked::SysClose(sys, 0, 1);
    const double prevOpen2 = checked::SysOpen(sys, 0, 1);
    const double close2 = checked::SysClose(sys, 0, 0);
    const double open2 = checked::SysOpen(sys, 0, 0);
    const double move = ((close1 - prevClose1) + (prevClose2 - prevOpen2) * 0.25) + (close2 - open2) * 0.5;

    // On a tolerantly zero divisor the swing index keeps what its construction restored: the last
    // stored swing index of the series.
    if (DblNotEqual(divisor, 0.0)) {
        const double ratio = (50.0 * move) / divisor;
        const bool highGapLarger = DblGreater(highGap, lowGap);
        const double largerGap = checked::SysIIF(sys, 0, 0, highGapLarger, highGap, lowGap);
        swingIndex.Assign(ratio * largerGap);
    }
    const double swing = swingIndex.Read(0);

    const SeriesVar argumentSeries(swing, ArgumentKey, sys.GetBaseData(), false);
    const double total = CumSum(sys, Sum, argumentSeries);
    checked::SysPlotNumeric(sys, 0, 0, PlotName, total, 0.0, -1, 0);
}
