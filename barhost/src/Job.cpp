/*
 * Turns the options into jobs, each with its input, output paths and chart format, or reports why
 * it cannot and returns nothing. Without an output folder one job takes the paths as given; with
 * one, each input gets a job whose file names are derived from the input and the plug-in. The
 * finished list is then checked for outputs that are the same file as an input or another output,
 * before threads are given out.
 */
#include "src/Job.h"

#include "platform/FileSystem.h"
#include "platform/Program.h"
#include "src/FileIo.h"

#include <text/Ascii.h>

#include <filesystem>
#include <map>

namespace {

// Messages name an input as the user gave it, so that it can be found again from another folder.
std::string DisplayName(const std::string& input) {
    return input == "-" ? std::string("stdin") : Reporter::Shown(input);
}

Job BaseJob(const Options& options, const std::string& input) {
    Job job;
    job.Input = input;
    job.Name = DisplayName(input);
    job.Csv = options.Csv;
    job.Timings = options.Timings;
    job.Quiet = options.Quiet;
    return job;
}

// An output that is one of the inputs (or another output), however it is named, would destroy it.
bool SameFiles(const std::vector<Job>& jobs, Reporter& reporter) {
    std::vector<std::pair<FileId, std::string>> inputs;
    for (const Job& job : jobs) {
        // Gathered from every job first, so that an output is also checked against the inputs of
        // jobs other than its own.
        if (const auto id = IdentityOf(job.Input)) {
            inputs.emplace_back(*id, job.Input == "-" ? std::string("standard input") : job.Input);
        }
    }
    std::vector<std::pair<FileId, std::string>> outputs;
    for (const Job& job : jobs) {
        for (const auto& path : {job.ValuesPath, job.ChartPath}) {
            if (!path || *path == "-") {
                continue;
            }
            const auto id = IdentityOf(*path);
            if (!id) {
                continue;
            }
            for (const auto& [inputId, input] : inputs) {
                if (*id == inputId) {
                    reporter.Say("the output " + Reporter::Shown(*path) + " is the input " +
                                 Reporter::Shown(input) +
                                 " (the same file): it would be overwritten; write the results elsewhere");
                    return true;
                }
            }
            for (const auto& [outputId, output] : outputs) {
                if (*id == outputId) {
                    reporter.Say("the outputs " + Reporter::Shown(output) + " and " + Reporter::Shown(*path) +
                                 " are the same file");
                    return true;
                }
            }
            // Added only after its own comparison, so that a path is not matched with itself.
            outputs.emplace_back(*id, *path);
        }
    }
    return false;
}

}  // namespace

std::optional<std::vector<Job>> MakeJobs(const Options& options, const CPluginModule& plugin,
                                         Reporter& reporter) {
    std::vector<Job> jobs;
    if (!options.OutDir) {
        // Inputs must not be empty here, and only the first is used.
        Job job = BaseJob(options, options.Inputs.front());
        job.ValuesPath = options.Output;
        job.ChartPath = options.Chart;
        job.ChartKind =
            options.Chart ? ChartFormatNamed(*options.Chart).value_or(ChartFormat::Svg) : ChartFormat::Svg;
        jobs.push_back(std::move(job));
    } else {
        std::map<std::string, std::string> taken;
        const std::filesystem::path folder = PathOf(*options.OutDir);
        const std::string suffix = "-" + text::AsciiLower(plugin.Name());
        for (const std::string& input : options.Inputs) {
            // The folder and the last extension are dropped: a/es.csv and b/es.txt both give es,
            // and the second is refused, since with a plug-in named SMA both would write
            // es-sma.csv.
            const std::string stem = input == "-" ? "stdin" : TextOf(PathOf(input).stem());
            if (const auto [place, fresh] = taken.emplace(stem, input); !fresh) {
                reporter.Say("inputs " + Reporter::Shown(place->second) + " and " + Reporter::Shown(input) +
                             " would both write " +
                             Reporter::Shown(TextOf(folder / PathOf(stem + suffix + ".csv"))) +
                             "; rename one");
                return std::nullopt;
            }
            Job job = BaseJob(options, input);
            job.ValuesPath = TextOf(folder / PathOf(stem + suffix + ".csv"));
            if (options.Charts || options.HtmlCharts) {
                // HTML wins when both kinds of chart are asked for.
                job.ChartKind = options.HtmlCharts ? ChartFormat::Html : ChartFormat::Svg;
                job.ChartPath =
                    TextOf(folder / PathOf(stem + suffix + std::string(ChartExtension(job.ChartKind))));
            }
            jobs.push_back(std::move(job));
        }
    }
    if (SameFiles(jobs, reporter)) {
        return std::nullopt;
    }
    // Several jobs each keep the thread count Job starts with; a lone one gets the processors:
    // with 8 usable, Jobs 0 gives 8, 2 gives 2 and 16 gives 8.
    if (jobs.size() == 1) {
        const unsigned usable = UsableProcessors();
        jobs.front().Threads = options.Jobs == 0 ? usable : std::min(options.Jobs, usable);
    }
    return jobs;
}

// Keeps the extension, unlike the output names: data/es.csv with a plug-in named SMA is titled
// "SMA — es.csv".
std::string ChartTitle(const CPluginModule& plugin, const Job& job) {
    const std::string name = job.Input == "-" ? std::string("stdin") : TextOf(PathOf(job.Input).filename());
    return plugin.Name() + " \u2014 " + name;
}
