#pragma once

#include "formulas/CumSum.h"

#include "SysFuncs.h"

#include <string>

// The accumulation swing index of the bar at CurBar: computes the bar's swing index from its open,
// high, low and close and the bar before's open and close, adds it to the running total and plots the
// total as "ASI". Series kept under instancePath + "/v1" (swing index), "/s_ASI,3" (the swing index
// handed to the sum) and "/s_ASI,2/v1" (the total).
void ASIBody(CSysFuncBase* funcs, const std::string& instancePath);

// The same formula under one instance path with its series keys and plot name made once: an Execute
// call makes one and evaluates every bar with it, so that no bar builds a string. Bar does what
// ASIBody does, host call for host call, on the function object that Execute built, whose type it
// knows: no bar repeats the down-cast that ASIBody makes.
class ASIFormula {
public:
    explicit ASIFormula(const std::string& instancePath);

    void Bar(CSystemFuncs& sys) const;

private:
    std::string SwingKey;     // instancePath + "/v1"
    std::string ArgumentKey;  // instancePath + "/s_ASI,3"
    CumSumKeys Sum;           // the sum, under instancePath + "/s_ASI,2"
    std::string PlotName;     // "ASI"
};
