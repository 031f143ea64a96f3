#include "src/PluginCall.h"

#include "platform/Signals.h"
#include "platform/StdoutTrap.h"
#include "src/ExitCodes.h"

#include <reader/FieldText.h>

#include "HostRecord.h"

#include <exception>
#include <new>
#include <optional>

namespace {

std::string PrintedFault(const StdoutTrap::Caught& printed) {
    return "it wrote " + std::to_string(printed.Size) +
           " bytes to standard output, where the values go: " + Quoted(printed.Start);
}

}  // namespace

std::optional<CPluginModule> LoadPlugin(const std::string& path, Reporter& reporter) {
    try {
        const CrashGuard guard(Reporter::Prefixed("plug-in " + path + " crashed when loaded"),
                               "; nothing was written", ExitPlugin);
        StdoutTrap trap;
        CPluginModule plugin = CPluginModule::Load(path);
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
    std::optional<std::string> fault;
    StdoutTrap::Caught printed;
    try {
        const CrashGuard guard(Reporter::Prefixed("plug-in " + plugin.Path() + " crashed on " + name),
                               afterCrash, ExitPlugin, hold);
        StdoutTrap trap;
        ComputeFrom(plugin.Entry(), record, firstBar);
        printed = trap.Take();
    } catch (const std::bad_alloc&) {
        fault = "out of memory";
    } catch (const std::exception& error) {
        fault = error.what();
    } catch (...) {
        fault = "it threw an exception that is not a std::exception";
    }
    // Taken in any case, so that it stops nothing later.
    const std::optional<int> raised = TakeStopRaisedHere();
    if (!fault && raised) {
        fault = "it raised a stop signal on itself (" + SignalName(*raised) + "), which would end barhost";
    }
    if (!fault && printed.Size > 0) {
        fault = PrintedFault(printed);
    }
    if (fault) {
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
