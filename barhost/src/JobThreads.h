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
