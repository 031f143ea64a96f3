#include "src/JobRunner.h"

#include "platform/Program.h"
#include "src/BatchJob.h"
#include "src/ExitCodes.h"

#include <concurrency/ForEachIndex.h>

#include <algorithm>
#include <exception>

namespace {

// One job whatever it throws: on a worker thread an exception would end the process, and the other
// jobs' messages with it, so it is this job's failure, said.
int RunJob(const Job& job, const CPluginModule& plugin, Reporter& reporter) {
    try {
        return RunBatchJob(job, plugin, reporter);
    } catch (const std::exception& error) {
        reporter.Say(job.Name + ": unexpected failure: " + error.what());
    } catch (...) {
        reporter.Say(job.Name + ": unexpected failure of an unknown kind");
    }
    return ExitPlugin;
}

}  // namespace

std::vector<int> RunBatchJobs(const std::vector<Job>& jobs, const CPluginModule& plugin, unsigned threads) {
    std::vector<int> exits(jobs.size(), 0);
    if (threads == 0) {
        threads = UsableProcessors();
    }
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, jobs.size()));
    if (threads <= 1) {
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            Reporter reporter;
            exits[i] = RunJob(jobs[i], plugin, reporter);
        }
        return exits;
    }
    // Each worker takes the next job until none is left; every job has a record and a reporter of
    // its own, and the plug-in keeps no state outside the record.
    std::vector<Reporter> reporters(jobs.size(), Reporter(true));
    ForEachIndex(jobs.size(), threads,
                 [&](std::size_t i, unsigned) { exits[i] = RunJob(jobs[i], plugin, reporters[i]); });
    for (Reporter& reporter : reporters) {
        reporter.Flush();
    }
    return exits;
}
