// A batch job that reads, computes and writes at once: the reader hands its bars on in pieces as it
// reads them (CsvHandOn), each piece is appended to the record and computed with one Execute call
// (the same results as one call over all bars), and the rows of computed pieces are written into the
// values file by other threads while later pieces compute. What the user sees is what the job that
// does one after the other gives: the same values, and the same messages in the same order with the
// same exit status (the reader's before the plug-in's, also when the plug-in crashes).
#pragma once

#include "PluginModule.h"
#include "src/FileIo.h"
#include "src/Job.h"
#include "src/Reporter.h"

#include <memory>

// The input of job, opened, when job is one to run so (a regular file of job.Overlap.FromBytes or
// more, threads to spare, no chart); nothing otherwise, also when it cannot be opened.
std::unique_ptr<InputFile> OverlappedInput(const Job& job);

int RunOverlappedJob(const Job& job, InputFile& input, const CPluginModule& plugin, Reporter& reporter);
