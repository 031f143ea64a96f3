// One input computed as a whole: read, run the plug-in over every bar, write values and chart.
#pragma once

#include "PluginModule.h"
#include "src/Job.h"
#include "src/Reporter.h"

// Returns the exit status; every message goes to reporter. Nothing is written unless the input was
// read and computed whole, and values and chart are published together or not at all.
int RunBatchJob(const Job& job, const CPluginModule& plugin, Reporter& reporter);
