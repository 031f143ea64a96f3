// A plug-in for barhost's tests, with what ASI never shows: several plot names, one that contains a
// comma, bars left unplotted, NaN values, and a failure on a chosen bar.
//   "Close": the bar's close; NaN on bar 1
//   "Even":  the bar's open, on even bars only
//   "Mid, avg": (high + low) / 2
// A bar whose close is 13 makes Execute throw; one whose close is 1313 throws a message of 1 MiB, in
// lines.
#include "EachBar.h"

#include "SysFuncs.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

PLUGIN_ENTRY void Execute(CQWBaseData* data) {
    CSystemFuncs funcs(data);
    EachBar(data, funcs, [&](std::int32_t bar) {
        const double close = funcs.Close();
        if (close == 13.0) {
            throw std::runtime_error("a close of 13 on bar " + std::to_string(bar));
        }
        if (close == 1313.0) {
            std::string text(std::size_t{1} << 20, 'x');
            for (std::size_t at = 63; at < text.size(); at += 64) {
                text[at] = '\n';
            }
            throw std::runtime_error(text);
        }
        funcs.PlotNumeric("Close", bar == 1 ? std::numeric_limits<double>::quiet_NaN() : close, 0.0, -1, 0);
        if (bar % 2 == 0) {
            funcs.PlotNumeric("Even", funcs.Open(), 0.0, -1, 0);
        }
        funcs.PlotNumeric("Mid, avg", (funcs.High() + funcs.Low()) / 2, 0.0, -1, 0);
    });
}
