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
//
// The threads of a follow on a pipe, what crosses between them, and who joins whom:
// - the loop's thread takes the bars parsed (ReadAhead::Take, holding the feed's stream shared),
//   appends them to the record and runs Execute; it alone touches the record.
// - ReadAhead's reading thread reads the pipe and hands blocks of text to its parsing thread
//   (HandOverQueue); that one parses them, a long one in pieces on ForEachIndex's threads, and hands
//   the bars on (HandOverQueue), feeding the stream holding it exclusively. A live bar's text the
//   reading thread parses itself, while the parsing thread waits.
// - FollowRows' writer formats and writes the rows of a long batch from copies the loop took between
//   Execute calls (HandOverQueue, at most two waiting), and hands their room back.
// ReadAhead::Stop (from FollowFeed, after the rows are all written) joins the reading and parsing
// threads; FollowRows joins its writer when it goes, after the record's last row is out.
int RunFollow(const Job& job, const CPluginModule& plugin, Reporter& reporter);
