// Several inputs at once, one record per thread.
#pragma once

#include "src/Job.h"

#include <vector>

// Runs every job on up to threads threads (0: one per core); their messages come out whole and in
// job order. Returns the exit status of each job.
std::vector<int> RunBatchJobs(const std::vector<Job>& jobs, const CPluginModule& plugin, unsigned threads);
