#include "formulas/CumSum.h"

#include "runtime/HostCallAdapters.h"
#include "runtime/InstancePath.h"
#include "runtime/TolerantCompare.h"

#include <cstdint>

CumSumKeys::CumSumKeys(const std::string& instancePath) : Total(WithSuffix(instancePath, "/v1")) {}

double CumSum(CSysFuncBase* funcs, const std::string& instancePath, SeriesVar argument) {
    return CumSum(HostFuncs(funcs), CumSumKeys(instancePath), argument);
}

double CumSum(CSystemFuncs& sys, const CumSumKeys& keys, SeriesVar argument) {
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
