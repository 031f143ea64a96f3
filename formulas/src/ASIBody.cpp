#include "formulas/ASIBody.h"

#include "formulas/CumSum.h"
#include "runtime/HostCallAdapters.h"
#include "runtime/InstancePath.h"
#include "runtime/SeriesVar.h"
#include "runtime/TolerantCompare.h"

[[gnu::flatten]] void ASIBody(CSysFuncBase* funcs, const std::string& instancePath) {
    SeriesVar swingIndex = [&] {
        const std::string key = WithSuffix(instancePath, "/v1");
        return SeriesVar(0.0, key, funcs->GetBaseData(), true);
    }();

    // Each gap is |first - second| on data stream 0, both prices fetched from the host in that order
    // and the absolute value taken by the host too. Locals fix the order of the host calls, which an
    // expression leaves open; direct calls let every adapter inline into this body.
    const double gapHigh = SysHigh(funcs, 0, 0);
    const double gapHighPrevClose = SysClose(funcs, 0, 1);
    const double highGap = SysAbs(funcs, 0, 0, gapHigh - gapHighPrevClose);
    const double gapLow = SysLow(funcs, 0, 0);
    const double gapLowPrevClose = SysClose(funcs, 0, 1);
    const double lowGap = SysAbs(funcs, 0, 0, gapLow - gapLowPrevClose);
    const double rangeHigh = SysHigh(funcs, 0, 0);
    const double rangeLow = SysLow(funcs, 0, 0);
    const double range = SysAbs(funcs, 0, 0, rangeHigh - rangeLow);
    const double bodyPrevClose = SysClose(funcs, 0, 1);
    const double bodyPrevOpen = SysOpen(funcs, 0, 1);
    const double prevBody = SysAbs(funcs, 0, 0, bodyPrevClose - bodyPrevOpen);

    double divisor = 0.0;
    if (DblGreater(highGap, lowGap) && DblGreater(highGap, range)) {
        divisor = (highGap - lowGap * 0.5) + prevBody * 0.25;
    } else if (DblGreater(lowGap, range) && DblGreater(lowGap, highGap)) {
        divisor = (lowGap - highGap * 0.5) + prevBody * 0.25;
    } else {
        divisor = prevBody * 0.25 + range;
    }

    // Move = ((close - prevClose) + (prevClose - prevOpen) * 0.25) + (close - open) * 0.5, with every
    // price fetched afresh in this order.
    const double close1 = SysClose(funcs, 0, 0);
    const double prevClose1 = SysClose(funcs, 0, 1);
    const double prevClose2 = SysClose(funcs, 0, 1);
    const double prevOpen2 = SysOpen(funcs, 0, 1);
    const double close2 = SysClose(funcs, 0, 0);
    const double open2 = SysOpen(funcs, 0, 0);
    const double move =
        ((close1 - prevClose1) + (prevClose2 - prevOpen2) * 0.25) + (close2 - open2) * 0.5;

    // On a tolerantly zero divisor the swing index keeps what its construction restored: the last
    // stored swing index of the series.
    if (DblNotEqual(divisor, 0.0)) {
        const double ratio = (50.0 * move) / divisor;
        const bool highGapLarger = DblGreater(highGap, lowGap);
        const double largerGap = SysIIF(funcs, 0, 0, highGapLarger, highGap, lowGap);
        swingIndex.Assign(ratio * largerGap);
    }
    const double swing = swingIndex.Read(0);

    const std::string argumentKey = WithSuffix(instancePath, "/s_ASI,3");
    const std::string sumPath = WithSuffix(instancePath, "/s_ASI,2");
    const std::string plotName = "ASI";
    const SeriesVar argumentSeries(swing, argumentKey, funcs->GetBaseData(), false);
    const double total = CumSum(funcs, sumPath, argumentSeries);
    SysPlotNumeric(funcs, 0, 0, plotName, total, 0.0, -1, 0);
}
