#pragma once

#include "SysFuncs.h"
#include "runtime/SeriesVar.h"

#include <string>

// Running total of argument's current-bar values from the first bar of the data up to CurBar. The
// total lives in the series instancePath + "/v1", so it carries over between bars and calls. On the
// host's first bar (CurrentBar 0) the sum restarts at the argument's value.
double CumSum(CSysFuncBase* funcs, const std::string& instancePath, SeriesVar argument);

// The series key of a sum running under one instance path, made once for all the bars of a call.
struct CumSumKeys {
    explicit CumSumKeys(const std::string& instancePath);
    std::string Total; // instancePath + "/v1"
};

// The same sum with its key made beforehand, on the function object already down-cast.
double CumSum(CSystemFuncs& sys, const CumSumKeys& keys, SeriesVar argument);
