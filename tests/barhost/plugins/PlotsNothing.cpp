// A plug-in that computes every bar and plots nothing.
#include "SysFuncs.h"

#include <cstdint>

extern "C" __attribute__((visibility("default"))) void Execute(CQWBaseData* data) {
    CSystemFuncs funcs(data);
    const auto count = static_cast<std::int32_t>(data->Streams[0][0].Bars.size());
    for (std::int32_t bar = data->CurBar; bar < count; ++bar) {
        data->CurBar = bar;
        funcs.BarCheckout();
    }
}
