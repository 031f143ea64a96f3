// Several inputs at once, one record per thread.
#pragma once

#include "BatchJob.h"

#include <vector>

// Runs every job on up to threads threads (0: one per core) and returns their results in job order.
std::vector<BatchResult> RunBatchJobs(const std::vector<BatchJob>& jobs, const CPluginModule& plugin,
                                      unsigned threads);
