// A plug-in for barhost's tests whose plots are not all there from the first bar: "Close" on every
// bar, and "Late", the bar's open, from bar 150 on.
#include "EachBar.h"

#include "SysFuncs.h"

#include <cstdint>

PLUGIN_ENTRY void Execute(CQWBaseData* data) {
    CSystemFuncs funcs(data);
    EachBar(data, funcs, [&](std::int32_t bar) {
        funcs.PlotNumeric("Close", funcs.Close(), 0.0, -1, 0);
        if (bar >= 150) {
            funcs.PlotNumeric("Late", funcs.Open(), 0.0, -1, 0);
        }
    });
}
