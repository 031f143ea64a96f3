/*
 * Gives formula code the adapters that take a plain CSysFuncBase pointer. Each one casts funcs
 * with HostFuncs and hands the result to its namesake in checked, which moves the record to the
 * stream and bar, calls the host and puts CurBar back. The cast comes before the record is
 * fetched, so a null or foreign funcs throws std::bad_cast with DataIndex and CurBar untouched.
 */
#include "runtime/HostCallAdapters.h"

double SysHigh(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo) {
    return checked::SysHigh(HostFuncs(funcs), dataIndex, barsAgo);
}

double SysLow(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo) {
    return checked::SysLow(HostFuncs(funcs), dataIndex, barsAgo);
}

double SysOpen(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo) {
    return checked::SysOpen(HostFuncs(funcs), dataIndex, barsAgo);
}

double SysClose(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo) {
    return checked::SysClose(HostFuncs(funcs), dataIndex, barsAgo);
}

std::int32_t SysCurrentBar(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo) {
    return checked::SysCurrentBar(HostFuncs(funcs), dataIndex, barsAgo);
}

double SysAbs(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo, double x) {
    return checked::SysAbs(HostFuncs(funcs), dataIndex, barsAgo, x);
}

// Both a and b are evaluated by the caller before this runs, whatever cond is.
double SysIIF(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo, bool cond, double a,
              double b) {
    return checked::SysIIF(HostFuncs(funcs), dataIndex, barsAgo, cond, a, b);
}

double SysPlotNumeric(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo,
                      const std::string& name, double value, double x, std::int32_t l1, std::int32_t l2) {
    return checked::SysPlotNumeric(HostFuncs(funcs), dataIndex, barsAgo, name, value, x, l1, l2);
}
