// What the supervisor says (both systems alike), from the watch state the worker left.
#pragma once

#include "platform/Watch.h"

#include <cstdint>
#include <string>

// How the worker ended, as the rest of a line about the plug-in.
std::string EndedWithStatus(int status);
std::string EndedBySignal(int signal, const char* name);

// "barhost: plug-in PLUGIN WHAT while computing INPUT; AFTER\n": the call under way, or the last
// one ("after computing INPUT") where none was.
std::string PluginFaultLine(const WatchState& state, const std::string& what);

// The line for a call past its --timeout, or past a second after the stop was asked (stopAskedMs, 0
// for none) at nowMs; empty while none is.
std::string LateCall(const WatchState& state, std::int64_t nowMs, std::int64_t stopAskedMs);

// Milliseconds a plug-in call may go on after a stop was asked.
inline constexpr std::int64_t StopGraceMs = 900;
