// barhost: the reference host program. See barhost --help.
#include "PluginModule.h"
#include "platform/FileSystem.h"
#include "platform/LastResort.h"
#include "platform/Program.h"
#include "platform/Signals.h"
#include "platform/StdoutTrap.h"
#include "platform/Supervisor.h"
#include "platform/Watch.h"
#include "src/DefaultPlugin.h"
#include "src/ExitCodes.h"
#include "src/FollowLoop.h"
#include "src/Job.h"
#include "src/JobRunner.h"
#include "src/Options.h"
#include "src/PluginCall.h"
#include "src/Reporter.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifndef BARHOST_VERSION
// Must be a string literal, because the version line in main joins it to the text on either side
// at compile time.
#define BARHOST_VERSION "0"
#endif

namespace {

// The plug-in is main's: it stays loaded until the process ends (EndProcess), as a thread it started
// may still run its code.
int Run(const Options& options, std::optional<CPluginModule>& plugin, Reporter& reporter) {
    try {
        plugin = LoadPlugin(options.Plugin ? *options.Plugin : FindDefaultPlugin(), reporter);
    } catch (const std::exception& error) {
        reporter.Say(error.what());  // no default plug-in to be found
        return ExitPlugin;
    }
    if (!plugin) {
        return ExitPlugin;
    }
    std::optional<std::vector<Job>> jobs = MakeJobs(options, *plugin, reporter);
    if (!jobs) {
        return ExitUsage;
    }
    ValuesGoToStandardOutput(std::any_of(jobs->begin(), jobs->end(), [](const Job& job) {
        return !job.ValuesPath || *job.ValuesPath == "-" || StandardStreamAlias(*job.ValuesPath) == 1;
    }));
    if (options.Follow) {
        return RunFollow(jobs->front(), *plugin, reporter);
    }

    const StopOnSignal stop;
    if (options.OutDir) {
        try {
            MakeFolders(*options.OutDir);
        } catch (const std::exception& error) {
            reporter.Say(error.what());
            return ExitOutput;
        }
    }
    const std::vector<int> exits = RunBatchJobs(*jobs, *plugin, options.Jobs);
    const std::size_t failed = static_cast<std::size_t>(
        std::count_if(exits.begin(), exits.end(), [](int exit) { return exit != ExitOk; }));
    if (exits.size() > 1 && failed > 0) {
        reporter.Say(std::to_string(failed) + " of " + std::to_string(exits.size()) +
                     " inputs failed; the other " + std::to_string(exits.size() - failed) + " completed");
    }
    return exits.empty() ? ExitOk : *std::max_element(exits.begin(), exits.end());
}

}  // namespace

int main(int argc, char** argv) {
    ReportUnhandledCrashes();
    HoldClosedStandardStreams();
    const std::vector<std::string> arguments = ProgramArguments(argc, argv);
    const std::vector<std::string_view> args(arguments.begin(), arguments.end());
    const OptionsParse parse = ParseOptions(args);
    Reporter reporter;
    if (parse.Error) {
        reporter.Say(*parse.Error);
        std::fputs("Try 'barhost --help' for the options.\n", stderr);
        return ExitUsage;
    }
    if (parse.Parsed.Help) {
        std::fputs(UsageText().c_str(), stdout);
        return ExitOk;
    }
    if (parse.Parsed.Version) {
        std::fputs("barhost " BARHOST_VERSION "\n", stdout);
        return ExitOk;
    }
    // From here on in a process of its own, watched; nothing the plug-in writes to standard output,
    // at any time, reaches the values, which barhost writes where standard output led.
    RunSupervised();
    KeepStdoutAway();
    WatchTimeout(parse.Parsed.Timeout);
    std::optional<CPluginModule> plugin;
    int exit = ExitPlugin;
    try {
        exit = Run(parse.Parsed, plugin, reporter);
    } catch (const std::exception& error) {
        // Nothing is expected here; a message still beats an abort.
        reporter.Say(std::string("unexpected failure: ") + error.what());
    } catch (...) {
        reporter.Say("unexpected failure of an unknown kind");
    }
    if (plugin) {
        exit = std::max(exit, CheckLatePrinting(plugin->Path(), reporter));
    }
    EndProcess(exit);
}
