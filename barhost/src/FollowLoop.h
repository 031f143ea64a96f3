// --follow: bars computed and written as they arrive.
#pragma once

#include "Job.h"
#include "PluginModule.h"
#include "Reporter.h"

// Reads the input as it arrives: "-" or a pipe to its end, a regular file as it grows (like tail -F:
// a file truncated or replaced by a new one is noticed, and read again from its start). All the bars
// that one read brought are computed in one Execute call, with CurBar at the first of them, and
// their rows written at once; a bar with the time of the last one replaces it and is computed again,
// and its row written again. The last version of each row equals the row of a batch run over the
// last version of every bar. Ends at the end of the input, or on SIGINT, SIGTERM or SIGHUP; returns
// the exit status.
int RunFollow(const Job& job, const CPluginModule& plugin, Reporter& reporter);
