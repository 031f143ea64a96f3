#pragma once

#include "SysFuncs.h"

#include <string>

// The accumulation swing index of the bar at CurBar: computes the bar's swing index from its open,
// high, low and close and the bar before's open and close, adds it to the running total and plots the
// total as "ASI". Series kept under instancePath + "/v1" (swing index), "/s_ASI,3" (the swing index
// handed to the sum) and "/s_ASI,2/v1" (the total).
void ASIBody(CSysFuncBase* funcs, const std::string& instancePath);
