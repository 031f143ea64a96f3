// The plug-in's only entry point.
#include "plugin/Execute.h"

#include "formulas/ASIBody.h"
#include "runtime/PrimaryBarCount.h"

#include "SysFuncs.h"

#include <cstdint>
#include <string>

// Computes every bar from the record's CurBar up to the last bar of the primary stream. The loop is
// steered by its own counter and the bar count taken once, so whatever the formula or BarCheckout
// leaves in CurBar, or appends to the bars, changes neither which bars are computed nor their order.
// Flattened, so the bar body inlines into the loop and a bar costs no call of its own.
PLUGIN_ENTRY __attribute__((flatten)) void Execute(CQWBaseData* baseData) {
    // A record of another layout than this build's would be misread: it is left as it is.
    if (baseData == nullptr || !RecordLayoutMatches(*baseData)) {
        return;
    }
    CSystemFuncs funcs(baseData);
    const std::int32_t barCount = PrimaryBarCount(*baseData);
    // A negative start would evaluate bars before the first one; it is taken as bar 0.
    const std::int32_t firstBar = baseData->CurBar < 0 ? 0 : baseData->CurBar;
    // ASIBody under the empty instance path, its keys and plot name made once for all the bars.
    const ASIFormula formula{std::string()};
    for (std::int32_t bar = firstBar; bar < barCount; ++bar) {
        baseData->CurBar = bar;
        formula.Bar(funcs);
        funcs.BarCheckout();
    }
}
