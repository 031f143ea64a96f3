// Reading the whole input of a job at once, as a batch computation does (barhost, and the Python
// package's read_bars).
#pragma once

#include "src/Job.h"

#include <reader/CsvReader.h>

// A regular file is read in pieces at once with the job's threads, a pipe or standard input from
// start to end. Throws std::runtime_error naming the file when it cannot be opened or read; a
// problem with its contents is the result's Error.
CsvReadResult ReadWholeInput(const Job& job);
