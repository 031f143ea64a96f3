// A plug-in for the chart's browser tests, with plots that the page must show as they are: built
// once as it stands, plotting the close under a name with a right-to-left override in it and the
// open under a plain one; and built with CHART_INFINITE_PLOTS, plotting nothing but +inf and -inf.
#include "EachBar.h"

#include "SysFuncs.h"

#include <cstdint>
#include <limits>

PLUGIN_ENTRY void Execute(CQWBaseData* data) {
    CSystemFuncs funcs(data);
    EachBar(data, funcs, [&]([[maybe_unused]] std::int32_t bar) {
#ifdef CHART_INFINITE_PLOTS
        constexpr double Infinite = std::numeric_limits<double>::infinity();
        funcs.PlotNumeric("Up", Infinite, 0.0, -1, 0);
        funcs.PlotNumeric("Down", bar % 2 == 0 ? -Infinite : Infinite, 0.0, -1, 0);
#else
        funcs.PlotNumeric("\u202eClose", funcs.Close(), 0.0, -1, 0);
        funcs.PlotNumeric("Open", funcs.Open(), 0.0, -1, 0);
#endif
    });
}
