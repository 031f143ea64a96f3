// The entry point every indicator plug-in exports, by this plain (unmangled) name.
//
// The host fills a record (bars, CurBar = first bar to compute, the series registry kept from earlier
// calls) and calls Execute on it from one thread; on return the plotted values are in record.Plots.
#pragma once

#include "CQWBaseData.h"

inline constexpr const char* PluginEntryName = "Execute";

using PluginEntry = void (*)(CQWBaseData* baseData);
