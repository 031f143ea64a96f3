// --follow: bars computed and written as they arrive.
#pragma once

#include "PluginModule.h"
#include "src/Job.h"
#include "src/Reporter.h"

// The input side (FollowFeed) reads the input as it arrives; the compute step (FollowCompute) places
// all the bars that arrived since the last Execute call in the record and computes them in one, with
// CurBar at the first bar that changed; the row writer (FollowRows) writes their rows at once. A bar
// with the time of one already computed replaces it, and it is computed again with the bars after
// it, their rows written again. The last version of each row equals the row of a batch run over the
// last version of every bar. Ends at the end of the input, or on SIGINT, SIGTERM or SIGHUP (the chart
// is drawn then); returns the exit status.
int RunFollow(const Job& job, const CPluginModule& plugin, Reporter& reporter);
