// Running the plug-in on a record, whatever it does: returns, throws anything, or crashes.
#pragma once

#include "CQWBaseData.h"
#include "PluginModule.h"
#include "platform/CrashText.h"
#include "src/Reporter.h"

#include <cstdint>
#include <optional>
#include <string>

// Loads the plug-in at path, guarded as a call is (its initialisation runs code of its own); says why
// and gives nothing when it cannot be loaded, or writes to standard output.
std::optional<CPluginModule> LoadPlugin(const std::string& path, Reporter& reporter);

// One Execute call computing the bars from firstBar to the last. An exception of any type, a stop
// signal the plug-in raised on itself, or text it wrote to standard output (kept away from the values)
// is reported, naming the plug-in and the input, and gives false. A crash (a bad memory access, an
// illegal instruction, an abort, a call of exit(), ...) ends the process with ExitPlugin after a line
// on stderr that names them and ends with afterCrash, with every temporary removed; with a hold, once
// the hold lets it (CrashHold).
bool CallPlugin(const CPluginModule& plugin, CQWBaseData& record, std::int32_t firstBar,
                const std::string& name, const std::string& afterCrash, Reporter& reporter,
                CrashHold* hold = nullptr);

// A plug-in that plotted nothing gives values of no use: say so.
void WarnIfNothingPlotted(const CPluginModule& plugin, const CQWBaseData& record, const std::string& name,
                          Reporter& reporter);

// Whether the values go to standard output (then a plug-in's printing there is a fault: the values'
// reader would have got it, had barhost not kept it away) or to files (then it is a warning).
void ValuesGoToStandardOutput(bool onStdout);

// At the end of a run: what the plug-in wrote to standard output outside its calls (a thread of its
// own), said; returns the exit status it makes (ExitPlugin with standard output as the values).
int CheckLatePrinting(const std::string& plugin, Reporter& reporter);
