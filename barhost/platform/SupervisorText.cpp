/*
 * Turns the shared watch state, which it only reads, into the supervisor's one-line messages.
 * While the worker runs, LateCall is asked again and again whether a call is overdue; once it has
 * ended unasked, EndedWithStatus or EndedBySignal supplies the phrase that PluginFaultLine fits
 * into its line.
 */
#include "platform/SupervisorText.h"

#include <csignal>
#include <cstdio>

namespace {

std::string Seconds(std::int64_t ms) {
    char text[32];
    // %g drops trailing zeros: 900 ms gives "0.9" and 2000 ms gives "2".
    std::snprintf(text, sizeof text, "%g", static_cast<double>(ms) / 1000.0);
    return text;
}

std::string Line(const WatchState& state, const std::string& what, const char* input, const char* after,
                 bool underWay) {
    return "barhost: plug-in " + std::string(state.Plugin) + " " + what +
           (underWay ? " while computing " : " after computing ") + input + after + "\n";
}

}  // namespace

std::string EndedWithStatus(int status) {
    return "ended the process with status " + std::to_string(status) +
           " (exit() or _exit(), on a thread of its own or in its call)";
}

std::string EndedBySignal(int signal, const char* name) {
    if (signal == SIGABRT) {
        return "aborted on a thread of its own (abort(), a failed assertion or an exception nobody caught)";
    }
    return "crashed on a thread of its own (" + std::string(name) + ")";
}

std::string PluginFaultLine(const WatchState& state, const std::string& what) {
    // With several calls under way, the first busy slot is the one named, whichever call caused
    // the end.
    for (const WatchCallSlot& slot : state.Slots) {
        if (slot.Busy.load() == 1) {
            return Line(state, what, slot.Input, slot.After, true);
        }
    }
    if (state.Calls.load() > 0) {
        return Line(state, what, state.LastInput, state.LastAfter, false);
    }
    return "barhost: plug-in " + std::string(state.Plugin) + " " + what +
           " when loaded; nothing was written\n";
}

std::string LateCall(const WatchState& state, std::int64_t nowMs, std::int64_t stopAskedMs) {
    for (const WatchCallSlot& slot : state.Slots) {
        if (slot.Busy.load() != 1) {
            continue;
        }
        const std::int64_t deadline = slot.DeadlineMs.load();
        // Checked before the stop, so a call past both limits is reported as a timeout.
        if (deadline > 0 && nowMs > deadline) {
            return Line(state, "did not return within " + Seconds(state.TimeoutMs.load()) + " s (--timeout)",
                        slot.Input, slot.After, true);
        }
        // With a stop asked at 10000, a call still busy at 10900 is not late yet; at 10901 it is.
        if (stopAskedMs > 0 && nowMs - stopAskedMs > StopGraceMs) {
            return Line(state,
                        "did not return within " + Seconds(StopGraceMs) + " s after the stop was asked",
                        slot.Input, slot.After, true);
        }
    }
    return {};
}
