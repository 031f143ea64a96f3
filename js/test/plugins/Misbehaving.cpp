// A plug-in that fails the way a host must survive, chosen by the first bar's open: 0 returns without
// plotting anything, any other open throws std::length_error. It needs nothing of the C++ run-time
// that ASI.wasm does not need too, since the host module exports exactly what ASI.wasm imports (an
// exception type of its own would need the run-time's type-information classes, which it does not).
#include "PluginEntry.h"
#include "PrimaryStream.h"
#include "SysFuncsExport.h"

#include <stdexcept>

PLUGIN_ENTRY void Execute(CQWBaseData* baseData) {
    const CStreamRecord* stream = PrimaryStream(*baseData);
    if (stream == nullptr || stream->Bars.empty()) {
        return;
    }
    const double open = stream->Bars.front().Open;
    if (open == 0) {
        return;
    }
    throw std::length_error("the test plug-in's series are full");
}
