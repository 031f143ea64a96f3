// Host-call adapters: the only way formula code reaches the host's operations.
//
// Each adapter points the record at data stream `dataIndex` and at the bar `barsAgo` bars before the
// current one, calls the host operation once, and puts CurBar back. A bar before the first one is
// served from bar 0 and the shortfall recorded (BarsBackDeficit, BarsBackExceeded). DataIndex keeps
// the last `dataIndex`. Arguments after the first three pass to the host unchanged, and so does the
// host's result.
//
// Each adapter comes in two forms. The first takes the function object as formula code holds it and
// makes the checked down-cast itself: funcs must be the CSystemFuncs of the current Execute call, and
// anything else throws std::bad_cast. The second, in namespace checked, takes the CSystemFuncs that
// HostFuncs found (or that Execute built, whose type it knows), so that formula code makes the check
// once instead of once per host call; both do the same host calls in the same order.
#pragma once

#include "runtime/ShiftedBar.h"

#include "SysFuncs.h"

#include <cstdint>
#include <string>
#include <typeinfo>

// funcs as the CSystemFuncs that it must be; throws std::bad_cast for anything else.
inline CSystemFuncs& HostFuncs(CSysFuncBase* funcs) {
    auto* sys = dynamic_cast<CSystemFuncs*>(funcs);
    if (sys == nullptr) {
        throw std::bad_cast();
    }
    return *sys;
}

double SysHigh(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo);
double SysLow(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo);
double SysOpen(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo);
double SysClose(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo);
std::int32_t SysCurrentBar(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo);
double SysAbs(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo, double x);
double SysIIF(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo, bool cond, double a,
              double b);
double SysPlotNumeric(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo,
                      const std::string& name, double value, double x, std::int32_t l1, std::int32_t l2);

namespace checked {

inline double SysHigh(CSystemFuncs& sys, std::int32_t dataIndex, std::int32_t barsAgo) {
    return AtShiftedBar(sys, dataIndex, barsAgo, [&sys] { return sys.High(); });
}

inline double SysLow(CSystemFuncs& sys, std::int32_t dataIndex, std::int32_t barsAgo) {
    return AtShiftedBar(sys, dataIndex, barsAgo, [&sys] { return sys.Low(); });
}

inline double SysOpen(CSystemFuncs& sys, std::int32_t dataIndex, std::int32_t barsAgo) {
    return AtShiftedBar(sys, dataIndex, barsAgo, [&sys] { return sys.Open(); });
}

inline double SysClose(CSystemFuncs& sys, std::int32_t dataIndex, std::int32_t barsAgo) {
    return AtShiftedBar(sys, dataIndex, barsAgo, [&sys] { return sys.Close(); });
}

inline std::int32_t SysCurrentBar(CSystemFuncs& sys, std::int32_t dataIndex, std::int32_t barsAgo) {
    return AtShiftedBar(sys, dataIndex, barsAgo, [&sys] { return sys.CurrentBar(); });
}

inline double SysAbs(CSystemFuncs& sys, std::int32_t dataIndex, std::int32_t barsAgo, double x) {
    return AtShiftedBar(sys, dataIndex, barsAgo, [&sys, x] { return sys.Abs(x); });
}

inline double SysIIF(CSystemFuncs& sys, std::int32_t dataIndex, std::int32_t barsAgo, bool cond, double a,
                     double b) {
    return AtShiftedBar(sys, dataIndex, barsAgo, [&sys, cond, a, b] { return sys.IIF(cond, a, b); });
}

inline double SysPlotNumeric(CSystemFuncs& sys, std::int32_t dataIndex, std::int32_t barsAgo,
                             const std::string& name, double value, double x, std::int32_t l1,
                             std::int32_t l2) {
    return AtShiftedBar(sys, dataIndex, barsAgo,
                        [&sys, &name, value, x, l1, l2] { return sys.PlotNumeric(name, value, x, l1, l2); });
}

}  // namespace checked
