// A plug-in for barhost's tests that changes what it plotted on earlier bars, as a plug-in that plots
// with a lookback does: on every bar it plots "Close", the bar's close, and from bar 120 on it plots
// "Close" 120 bars back once more, with this bar's close plus 1000.
#include "EachBar.h"

#include "SysFuncs.h"

#include <cstdint>

PLUGIN_ENTRY void Execute(CQWBaseData* data) {
    CSystemFuncs funcs(data);
    EachBar(data, funcs, [&](std::int32_t bar) {
        const double close = funcs.Close();
        funcs.PlotNumeric("Close", close, 0.0, -1, 0);
        if (bar >= 120) {
            data->CurBar = bar - 120;
            funcs.PlotNumeric("Close", close + 1000.0, 0.0, -1, 0);
            data->CurBar = bar;
        }
    });
}
