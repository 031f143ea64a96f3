/*
 * Runs the inline sum for callers that hold only an instance path.
 */
#include "formulas/CumSum.h"

#include "runtime/InstancePath.h"

CumSumKeys::CumSumKeys(const std::string& instancePath) : Total(WithSuffix(instancePath, "/v1")) {}

double CumSum(CSysFuncBase* funcs, const std::string& instancePath, SeriesVar argument) {
    // The key is rebuilt on each call; the temporary lasts until the inner sum returns.
    return CumSum(HostFuncs(funcs), CumSumKeys(instancePath), argument);
}
