#include "formulas/CumSum.h"

#include "runtime/HostCallAdapters.h"
#include "runtime/InstancePath.h"
#include "runtime/TolerantCompare.h"

#include <cstdint>

double CumSum(CSysFuncBase* funcs, const std::string& instancePath, SeriesVar argument) {
    SeriesVar accumulator = [&] {
        const std::string key = WithSuffix(instancePath, "/v1");
        return SeriesVar(0.0, key, funcs->GetBaseData(), true);
    }();

    const std::int32_t currentBar = SysCurrentBar(funcs, 0, 0);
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
