// The floor of a bar in the plug-in model, for the benchmark only (never shipped): a side module that
// makes, for every bar, the host calls that the ASI plug-in makes (the function object's record 24
// times, the same 21 operations, BarCheckout), with the least arithmetic that uses their results,
// and nothing else: no series registry, no adapters, no formula. What a bar of it costs is
// what the engine's calls between two modules cost; no plug-in that keeps every host call of the
// contract can compute a bar in less.
#include "PrimaryStream.h"
#include "SysFuncs.h"

#include <cstdint>
#include <string>

namespace {

// One bar's calls: each price read and each of its record fetches as the adapters make them.
double Bar(CSystemFuncs& sys) {
    std::int32_t records = sys.GetBaseData()->CurBar;
    const auto price = [&](double (CSystemFuncs::*operation)()) {
        records += sys.GetBaseData()->DataIndex;
        return (sys.*operation)();
    };
    const auto abs = [&](double x) {
        records += sys.GetBaseData()->DataIndex;
        return sys.Abs(x);
    };
    const double highGap = abs(price(&CSystemFuncs::High) - price(&CSystemFuncs::Close));
    const double lowGap = abs(price(&CSystemFuncs::Low) - price(&CSystemFuncs::Close));
    const double range = abs(price(&CSystemFuncs::High) - price(&CSystemFuncs::Low));
    const double body = abs(price(&CSystemFuncs::Close) - price(&CSystemFuncs::Open));
    double move = price(&CSystemFuncs::Close) - price(&CSystemFuncs::Close);
    move += price(&CSystemFuncs::Close) - price(&CSystemFuncs::Open);
    move += price(&CSystemFuncs::Close) - price(&CSystemFuncs::Open);
    records += sys.GetBaseData()->DataIndex;
    const double larger = sys.IIF(highGap > lowGap, highGap, lowGap);
    records += sys.GetBaseData()->CurBar + sys.GetBaseData()->CurBar;
    records += sys.GetBaseData()->DataIndex;
    records += sys.CurrentBar();
    return move * larger + range + body + records;
}

}  // namespace

PLUGIN_ENTRY void Execute(CQWBaseData* baseData) {
    CSystemFuncs sys(baseData);
    const CStreamRecord* stream = PrimaryStream(*baseData);
    const auto bars = static_cast<std::int32_t>(stream != nullptr ? stream->Bars.size() : 0);
    const std::string plot("ASI");
    for (std::int32_t bar = baseData->CurBar; bar < bars; ++bar) {
        baseData->CurBar = bar;
        const double value = Bar(sys);
        sys.GetBaseData();
        sys.PlotNumeric(plot, value, 0.0, -1, 0);
        sys.BarCheckout();
    }
}
