#pragma once

#include "SysFuncs.h"
#include "runtime/SeriesVar.h"

#include <string>

// Running total of argument's current-bar values from the first bar of the data up to CurBar. The
// total lives in the series instancePath + "/v1", so it carries over between bars and calls. On the
// host's first bar (CurrentBar 0) the sum restarts at the argument's value.
double CumSum(CSysFuncBase* funcs, const std::string& instancePath, SeriesVar argument);
