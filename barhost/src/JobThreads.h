// How a job that reads, computes and writes at once shares its threads: one computes, and of the
// others, some parse the input ahead of it and some format the rows of what it computed.
#pragma once

#include <algorithm>

// Those that read: enough to keep ahead of the plug-in, few enough that the computing thread keeps a
// processor of its own (1, the reading thread alone, for a job of one thread).
inline unsigned ReadingThreads(unsigned threads) {
    return threads <= 1 ? 1u : std::clamp(threads * 3 / 8, 2u, 4u);
}

// Those that format the rows written behind the computing thread: enough to keep up with it.
inline unsigned WritingThreads(unsigned threads) {
    return std::clamp(threads - 1 - std::min(threads - 1, ReadingThreads(threads)), 1u, 4u);
}

// Those that parse a followed pipe's history, in pieces: the reading threads of a batch job, and one
// more from four on, where the pipe's own reading thread only moves its bytes (a block parsed sooner
// keeps the computing thread from waiting for it: measured on four processors).
inline unsigned FollowParsingThreads(unsigned threads) {
    return ReadingThreads(threads) + (threads >= 4 ? 1u : 0u);
}
