// The entry point every indicator plug-in exports, by this plain (unmangled) name.
//
// void Execute(CQWBaseData* baseData)
//   Computes every bar from baseData->CurBar up to the last bar of the primary stream, calling the
//   host's operations as it goes; on return the plotted values are in baseData->Plots.
//   [any host thread] One call at a time per record; different records may be computed on
//   different threads at once. The plug-in starts no threads and takes no locks.
//   [host-owned] baseData, and all it points to, before, during and after the call: the plug-in
//   reads and adds to it and never copies or frees it. Keep it between calls for the series to
//   carry on.
//   [throws] Exceptions leave Execute and reach the host unchanged: a standard container that
//   cannot grow (memory, the 32768-series limit), or whatever a host operation or the observer
//   throws. The bars after the failing one are not computed; Execute catches nothing.
//   A record of another layout (RecordLayoutMatches), or a null one, is left untouched.
#pragma once

#include "CQWBaseData.h"

inline constexpr const char* PluginEntryName = "Execute";

using PluginEntry = void (*)(CQWBaseData* baseData);
