// --follow: bars computed and written as they arrive.
#pragma once

#include "Job.h"
#include "PluginModule.h"
#include "Reporter.h"

// Reads the input as it arrives: "-" or a pipe to its end, a regular file as it grows (like tail -F:
// a file truncated or replaced by a new one is noticed, and read again from its start). A pipe is read
// and parsed on a thread of its own. All the bars that arrived since the last Execute call (one
// read's, or while catching up, many reads') are computed in one, with CurBar at the first of them,
// and their rows written at once; a bar with the time of the last one replaces it and is computed again,
// and its row written again. The last version of each row equals the row of a batch run over the
// last version of every bar. Ends at the end of the input, or on SIGINT, SIGTERM or SIGHUP; returns
// the exit status.
int RunFollow(const Job& job, const CPluginModule& plugin, Reporter& reporter);
