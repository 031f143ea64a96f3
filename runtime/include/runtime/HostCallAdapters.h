// Host-call adapters: the only way formula code reaches the host's operations.
//
// Each adapter points the record at data stream `dataIndex` and at the bar `barsAgo` bars before the
// current one, calls the host operation once, and puts CurBar back. A bar before the first one is
// served from bar 0 and the shortfall recorded (BarsBackDeficit, BarsBackExceeded). DataIndex keeps
// the last `dataIndex`. Arguments after the first three pass to the host unchanged, and so does the
// host's result.
//
// funcs must be the CSystemFuncs of the current Execute call; anything else throws std::bad_cast.
#pragma once

#include "SysFuncs.h"

#include <cstdint>
#include <string>

double SysHigh(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo);
double SysLow(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo);
double SysOpen(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo);
double SysClose(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo);
std::int32_t SysCurrentBar(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo);
double SysAbs(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo, double x);
double SysIIF(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo, bool cond, double a,
              double b);
double SysPlotNumeric(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo,
                      const std::string& name, double value, double x, std::int32_t l1,
                      std::int32_t l2);
