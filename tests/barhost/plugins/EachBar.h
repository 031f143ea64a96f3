// The bar loop of barhost's test plug-ins, as the plug-in's own: every bar from the record's CurBar
// (a negative one taken as bar 0) to the last of the bars there at the call's start, CurBar set to
// it, then BarCheckout.
#pragma once

#include "SysFuncs.h"

#include <cstdint>

template <class Bar>
void EachBar(CQWBaseData* data, CSystemFuncs& funcs, Bar bar) {
    const auto count = static_cast<std::int32_t>(PrimaryStream(*data)->Bars.size());
    for (std::int32_t at = data->CurBar < 0 ? 0 : data->CurBar; at < count; ++at) {
        data->CurBar = at;
        bar(at);
        funcs.BarCheckout();
    }
}
