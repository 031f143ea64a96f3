// What a job says when writing its results failed, the same for every kind of job.
#pragma once

#include "src/Job.h"
#include "src/Reporter.h"

// In a handler of what writing the results of job threw: says why, and gives the exit status. What
// is no std::exception is thrown on.
int WritingFailed(const Job& job, Reporter& reporter);
