#include "PluginCall.h"

#include "ExitCodes.h"
#include "Record.h"
#include "Signals.h"

#include <exception>
#include <new>

bool CallPlugin(const CPluginModule& plugin, CQWBaseData& record, std::int32_t firstBar, const std::string& name,
                const std::string& afterCrash, Reporter& reporter) {
    const std::string failed = "plug-in " + plugin.Path() + " failed on " + name + ": ";
    try {
        const CrashGuard guard(Reporter::Prefixed("plug-in " + plugin.Path() + " crashed on " + name), afterCrash,
                               ExitPlugin);
        ComputeFrom(plugin.Entry(), record, firstBar);
        return true;
    } catch (const std::bad_alloc&) {
        reporter.Say(failed + "out of memory");
    } catch (const std::exception& error) {
        reporter.Say(failed + error.what());
    } catch (...) {
        reporter.Say(failed + "it threw an exception that is not a std::exception");
    }
    return false;
}

void WarnIfNothingPlotted(const CPluginModule& plugin, const CQWBaseData& record, const std::string& name,
                          Reporter& reporter) {
    if (record.Plots.empty()) {
        reporter.Say("warning: plug-in " + plugin.Path() + " plotted nothing for " + name +
                     ": the values have no column of its own");
    }
}
