// barhost: the reference host program. See barhost --help.
#include "BatchJob.h"
#include "ExitCodes.h"
#include "FileIo.h"
#include "FollowLoop.h"
#include "JobRunner.h"
#include "Options.h"
#include "DefaultPlugin.h"
#include "PluginModule.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifndef BARHOST_VERSION
#define BARHOST_VERSION "0"
#endif

namespace {

void Say(const std::string& text) { std::fputs(("barhost: " + text + "\n").c_str(), stderr); }

std::string DisplayName(const std::string& input) {
    return input == "-" ? std::string("stdin") : std::filesystem::path(input).filename().string();
}

std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

// The jobs of an --out-dir run: DIR/NAME-asi.csv (and .svg) for input NAME.csv. Inputs that would
// write the same file are refused.
std::optional<std::vector<BatchJob>> OutDirJobs(const Options& options, const CPluginModule& plugin,
                                                const CsvReadOptions& csv) {
    std::vector<BatchJob> jobs;
    std::map<std::string, std::string> taken;
    const std::filesystem::path folder(*options.OutDir);
    const std::string suffix = "-" + LowerCase(plugin.Name());
    for (const std::string& input : options.Inputs) {
        const std::string stem = input == "-" ? "stdin" : std::filesystem::path(input).stem().string();
        if (const auto [place, fresh] = taken.emplace(stem, input); !fresh) {
            Say("inputs " + place->second + " and " + input + " would both write " +
                (folder / (stem + suffix + ".csv")).string() + "; rename one");
            return std::nullopt;
        }
        BatchJob job;
        job.Input = input;
        job.Name = DisplayName(input);
        job.ValuesPath = (folder / (stem + suffix + ".csv")).string();
        if (options.Charts) {
            job.ChartPath = (folder / (stem + suffix + ".svg")).string();
        }
        job.Csv = csv;
        job.Timings = options.Timings;
        job.Quiet = options.Quiet;
        jobs.push_back(std::move(job));
    }
    return jobs;
}

int Run(const Options& options) {
    std::optional<CPluginModule> plugin;
    try {
        plugin = CPluginModule::Load(options.Plugin ? *options.Plugin : FindDefaultPlugin());
    } catch (const std::exception& error) {
        Say(error.what());
        return ExitPlugin;
    }
    CsvReadOptions csv = options.Csv;
    csv.SkipInvalid = options.SkipInvalid;

    if (options.Follow) {
        FollowJob job;
        job.Input = options.Inputs.front();
        job.Name = DisplayName(job.Input);
        job.ValuesPath = options.Output;
        job.ChartPath = options.Chart;
        job.Csv = csv;
        job.Timings = options.Timings;
        job.Quiet = options.Quiet;
        return RunFollow(job, *plugin);
    }

    std::vector<BatchJob> jobs;
    if (options.OutDir) {
        auto outDirJobs = OutDirJobs(options, *plugin, csv);
        if (!outDirJobs) {
            return ExitUsage;
        }
        jobs = std::move(*outDirJobs);
        try {
            MakeFolders(*options.OutDir);
        } catch (const std::exception& error) {
            Say(error.what());
            return ExitOutput;
        }
    } else {
        BatchJob job;
        job.Input = options.Inputs.front();
        job.Name = DisplayName(job.Input);
        job.ValuesPath = options.Output.value_or("-");
        job.ChartPath = options.Chart;
        job.Csv = csv;
        job.Timings = options.Timings;
        job.Quiet = options.Quiet;
        jobs.push_back(std::move(job));
    }

    const std::vector<BatchResult> results = RunBatchJobs(jobs, *plugin, options.Jobs);
    int exit = ExitOk;
    std::size_t failed = 0;
    for (const BatchResult& result : results) {
        std::fputs(result.Messages.c_str(), stderr);
        exit = std::max(exit, result.Exit);
        failed += result.Exit != ExitOk ? 1 : 0;
    }
    if (results.size() > 1 && failed > 0) {
        Say(std::to_string(failed) + " of " + std::to_string(results.size()) + " inputs failed; the other " +
            std::to_string(results.size() - failed) + " completed");
    }
    return exit;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const OptionsParse parse = ParseOptions(args);
    if (parse.Error) {
        Say(*parse.Error);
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
    try {
        return Run(parse.Parsed);
    } catch (const std::exception& error) {
        // Nothing is expected here; a message still beats an abort.
        Say(std::string("unexpected failure: ") + error.what());
        return ExitPlugin;
    }
}
