#pragma once

#include "runtime/HostCallAdapters.h"
#include "runtime/SeriesVar.h"
#include "runtime/TolerantCompare.h"

#include "SysFuncs.h"

#include <cstdint>
#include <string>

// Running total of argument's current-bar values from the first bar of the data up to CurBar. The
// total lives in the series instancePath + "/v1", so it carries over between bars and calls. On the
// host's first bar (CurrentBar 0) the sum restarts at the argument's value.
double CumSum(CSysFuncBase* funcs, const std::string& instancePath, SeriesVar argument);

// The series key of a sum running under one instance path, made once for all the bars of a call.
struct CumSumKeys {
    explicit CumSumKeys(const std::string& instancePath);
    std::string Total;  // instancePath + "/v1"
};

// The same sum with its key made beforehand, on the function object already down-cast. Inline, so
// that a formula body that sums on every bar inlines it.
inline double CumSum(CSystemFuncs& sys, const CumSumKeys& keys, SeriesVar argument) {
    SeriesVar accumulator(0.0, keys.Total, sys.GetBaseData(), true);

    const std::int32_t currentBar = checked::SysCurrentBar(sys, 0, 0);
    if (IntDblEqual(currentBar, 0.0)) {
        accumulator.Assign(argument.Read(0));
    } else {
        // The previous total is read first and is the left operand, as the sum has always run.
        const double previousTotal = accumulator.Read(1);
        const double value = argument.Read(0);
        accumulator.Assign(previousTotal + value);
    }
    return accumulator.Read(0);
}
