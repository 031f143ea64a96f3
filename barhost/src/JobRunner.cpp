#include "JobRunner.h"

#include <algorithm>
#include <atomic>
#include <thread>

std::vector<BatchResult> RunBatchJobs(const std::vector<BatchJob>& jobs, const CPluginModule& plugin,
                                      unsigned threads) {
    std::vector<BatchResult> results(jobs.size());
    if (threads == 0) {
        threads = std::max(1u, std::thread::hardware_concurrency());
    }
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, jobs.size()));
    if (threads <= 1) {
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            results[i] = RunBatchJob(jobs[i], plugin);
        }
        return results;
    }
    // Each worker takes the next job until none is left; every job has a record and a result slot
    // of its own, and the plug-in keeps no state outside the record.
    std::atomic<std::size_t> next{0};
    {
        std::vector<std::jthread> workers;
        workers.reserve(threads);
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                for (std::size_t i = next++; i < jobs.size(); i = next++) {
                    results[i] = RunBatchJob(jobs[i], plugin);
                }
            });
        }
    }
    return results;
}
