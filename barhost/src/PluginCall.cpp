/*
 * Runs plug-in code, which may throw, crash, print, fork or raise signals, and turns what it did
 * into a message and a result the caller can act on. LoadPlugin gives the module that CallPlugin
 * then runs on a record, and both keep a CrashGuard and a StdoutTrap around the foreign code for
 * the length of a try block. Whether printed text counts as a fault or a warning hangs on one
 * process-wide flag, set by ValuesGoToStandardOutput and read by CallPlugin and CheckLatePrinting,
 * so it has to be set before the calls it is to govern.
 */
#include "src/PluginCall.h"

#include "platform/Signals.h"
#include "platform/StdoutTrap.h"
#include "platform/Watch.h"
#include "src/ExitCodes.h"

#include <reader/FieldText.h>

#include "HostRecord.h"

#include <atomic>
#include <exception>
#include <new>
#include <optional>

namespace {

std::string PrintedFault(const StdoutTrap::Caught& printed) {
    return "it wrote " + std::to_string(printed.Size) +
           " bytes to standard output, where the values go: " + Quoted(printed.Start);
}

std::string PrintedWarning(const std::string& plugin, const std::string& name,
                           const StdoutTrap::Caught& printed) {
    return "warning: plug-in " + plugin + " wrote " + std::to_string(printed.Size) +
           " bytes to standard output while computing " + name +
           ", kept away from the values (which go to a file): " + Quoted(printed.Start);
}

// Process-wide, as standard output is.
std::atomic<bool>& ValuesOnStdout() {
    // Starts as true, the strict case: until told otherwise, printed text is a fault.
    static std::atomic<bool> onStdout{true};
    return onStdout;
}

// A plug-in's exception message as one line of a readable length: line breaks escaped, and a long
// one cut (at a character's start) with its length said.
std::string ExceptionText(std::string_view what) {
    constexpr std::size_t Most = 400;
    if (what.size() <= Most) {
        return Reporter::Shown(what);
    }
    std::size_t cut = Most;
    // Steps back over UTF-8 continuation bytes (10xxxxxx). With a two-byte character at 399 and
    // 400, cut goes from 400 to 399 and the whole character is left out. Reading what[400] is in
    // range, as what is longer than Most here.
    while (cut > 0 && (static_cast<unsigned char>(what[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return Reporter::Shown(what.substr(0, cut)) + "... (" + std::to_string(what.size()) +
           " bytes in all, the rest not shown)";
}

}  // namespace

std::optional<CPluginModule> LoadPlugin(const std::string& path, Reporter& reporter) {
    WatchPlugin(path);
    try {
        const CrashGuard guard(Reporter::Prefixed("plug-in " + path + " crashed when loaded"),
                               "; nothing was written", ExitPlugin);
        StdoutTrap trap;
        CPluginModule plugin = CPluginModule::Load(path);
        // Printing while loading fails the load even when the values go to files: the flag is not
        // asked here. On this return the module is destroyed before the trap and the guard, so
        // both still cover its unloading.
        if (const StdoutTrap::Caught printed = trap.Take(); printed.Size > 0) {
            reporter.Say("plug-in " + path + " failed when loaded: " + PrintedFault(printed));
            return std::nullopt;
        }
        return plugin;
    } catch (const std::exception& error) {
        reporter.Say(error.what());
        return std::nullopt;
    }
}

bool CallPlugin(const CPluginModule& plugin, CQWBaseData& record, std::int32_t firstBar,
                const std::string& name, const std::string& afterCrash, Reporter& reporter, CrashHold* hold) {
    // Holds the first fault found; the later checks run only while it is empty, so one call gives
    // at most one failure message.
    std::optional<std::string> fault;
    StdoutTrap::Caught printed;
    const WatchedCall watched(name, afterCrash);
    // Taken before the call, as a forked child returns from it with the same variables but another
    // process id.
    const std::int64_t self = ThisProcess();
    try {
        const CrashGuard guard(Reporter::Prefixed("plug-in " + plugin.Path() + " crashed on " + name),
                               afterCrash, ExitPlugin, hold);
        StdoutTrap trap;
        ComputeFrom(plugin.Entry(), record, firstBar);
        printed = trap.Take();
    } catch (const std::bad_alloc&) {
        fault = "out of memory";
    } catch (const std::exception& error) {
        fault = ExceptionText(error.what());
    } catch (...) {
        fault = "it threw an exception that is not a std::exception";
    }
    if (ThisProcess() != self) {
        // A copy of barhost that the plug-in forked, returning here: it does nothing of barhost's.
        EndForkedCopy();
    }
    if (!fault && StartedProcesses()) {
        fault = "it started a process of its own (fork()), which would run on as a second barhost";
    }
    // Taken in any case, so that it stops nothing later.
    const std::optional<int> raised = TakeStopRaisedHere();
    if (!fault && raised) {
        fault = "it raised a stop signal on itself (" + SignalName(*raised) + "), which would end barhost";
    }
    // After an exception Take was skipped, so printed is looked at only when there is no fault.
    if (!fault && printed.Size > 0) {
        if (ValuesOnStdout().load()) {
            fault = PrintedFault(printed);
        } else {
            reporter.Say(PrintedWarning(plugin.Path(), name, printed));
        }
    }
    if (fault) {
        // The record is not rolled back: bars computed before the fault stay in it.
        reporter.Say("plug-in " + plugin.Path() + " failed on " + name + ": " + *fault);
        return false;
    }
    return true;
}

void WarnIfNothingPlotted(const CPluginModule& plugin, const CQWBaseData& record, const std::string& name,
                          Reporter& reporter) {
    if (record.Plots.empty()) {
        reporter.Say("warning: plug-in " + plugin.Path() + " plotted nothing for " + name +
                     ": the values have no column of its own");
    }
}

void ValuesGoToStandardOutput(bool onStdout) { ValuesOnStdout().store(onStdout); }

int CheckLatePrinting(const std::string& plugin, Reporter& reporter) {
    const StdoutTrap::Caught printed = StdoutTrap::Unseen();
    if (printed.Size == 0) {
        return ExitOk;
    }
    if (!ValuesOnStdout().load()) {
        reporter.Say("warning: plug-in " + plugin + " wrote " + std::to_string(printed.Size) +
                     " bytes to standard output on a thread of its own, kept away from the values: " +
                     Quoted(printed.Start));
        // A warning leaves the run's exit status alone.
        return ExitOk;
    }
    reporter.Say("plug-in " + plugin + " failed: it wrote " + std::to_string(printed.Size) +
                 " bytes to standard output on a thread of its own, where the values go (kept away from "
                 "them): " +
                 Quoted(printed.Start));
    return ExitPlugin;
}
