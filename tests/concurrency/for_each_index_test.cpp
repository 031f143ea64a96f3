/*
 * Checks that ForEachIndex runs each index once, numbers its workers below the thread count and
 * passes a failure on to the caller. The callbacks run on several threads at once, so what they
 * share is atomic. The results are read after the call has returned, when no worker is left.
 */
#include <concurrency/ForEachIndex.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(ForEachIndex, RunsEveryIndexOnceOnWorkersBelowTheThreadsAsked) {
    struct Case {
        std::size_t Count;
        unsigned Threads;
    };
    for (const Case c : {Case{0, 4}, Case{1, 4}, Case{7, 0}, Case{7, 1}, Case{1000, 3}, Case{5, 64}}) {
        std::vector<std::atomic<int>> runs(c.Count);
        std::atomic<unsigned> highestWorker{0};
        ForEachIndex(c.Count, c.Threads, [&](std::size_t i, unsigned worker) {
            ++runs[i];
            unsigned seen = highestWorker;
            // Raises the maximum without losing another worker's update: a failed exchange reloads
            // seen and the comparison is made again.
            while (worker > seen && !highestWorker.compare_exchange_weak(seen, worker)) {
            }
        });
        for (std::size_t i = 0; i < c.Count; ++i) {
            EXPECT_EQ(runs[i], 1) << "index " << i << " of " << c.Count << " on " << c.Threads;
        }
        // Asking for 0 threads counts as 1, so the only worker is then 0.
        EXPECT_LT(highestWorker, std::max(c.Threads, 1u));
    }
}

// The first failure is thrown, once every thread has ended; the indices not yet taken are not run.
TEST(ForEachIndex, KeepsTheFirstFailureAndStopsTakingIndices) {
    for (const unsigned threads : {1u, 4u}) {
        std::atomic<std::size_t> ran{0};
        try {
            ForEachIndex(100000, threads, [&](std::size_t i, unsigned) {
                ++ran;
                if (i >= 10) {
                    throw std::runtime_error("index " + std::to_string(i));
                }
            });
            FAIL() << "nothing thrown";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()).rfind("index ", 0), 0u);
        }
        // Those under way when the first failed finish; no thread takes another afterwards.
        EXPECT_LE(ran.load(), 10u + threads) << threads << " threads";
    }
}

}  // namespace
