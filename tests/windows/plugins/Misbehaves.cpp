// A plug-in for barhost.exe under Wine that ends or holds the process in ways no handler in it can
// catch, as the close of a bar asks for: 302 exit(0) on a thread of its own, 308 spins for ever.
// Other bars are plotted as their close.
#include "SysFuncs.h"

#include <cstdint>
#include <cstdlib>
#include <thread>

namespace {

volatile bool forever = true;

}  // namespace

PLUGIN_ENTRY void Execute(CQWBaseData* data) {
    CSystemFuncs funcs(data);
    const auto count = static_cast<std::int32_t>(PrimaryStream(*data)->Bars.size());
    for (std::int32_t bar = data->CurBar < 0 ? 0 : data->CurBar; bar < count; ++bar) {
        data->CurBar = bar;
        if (funcs.Close() == 302.0) {
            std::thread([] { std::exit(0); }).join();
        }
        while (funcs.Close() == 308.0 && forever) {
        }
        funcs.PlotNumeric("Close", funcs.Close(), 0.0, -1, 0);
        funcs.BarCheckout();
    }
}
