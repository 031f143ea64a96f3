/*
 * Spreads the indices over the threads through one shared atomic counter, so a thread with short
 * tasks simply takes more of them. The calling thread works beside its helpers as worker 0, and an
 * exception waits in failure until the helpers are joined.
 */
#include "concurrency/ForEachIndex.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

void ForEachIndex(std::size_t count, unsigned threads,
                  const std::function<void(std::size_t index, unsigned worker)>& task) {
    std::atomic<std::size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;  // the first, under failureLock
    const auto work = [&](unsigned worker) {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                task(i, worker);
            } catch (...) {
                const std::lock_guard lock(failureLock);
                if (!failure) {
                    failure = std::current_exception();
                }
                next = count;  // no thread takes another index
                return;
            }
        }
    };
    // A count of 3 with 8 threads gives 3, the caller and two helpers; a count of 0 gives 0, hence
    // the test before the subtraction below.
    const auto wanted = static_cast<unsigned>(std::min<std::size_t>(std::max(threads, 1u), count));
    {
        std::vector<std::jthread> helpers;
        try {
            helpers.reserve(wanted > 0 ? wanted - 1 : 0);
            for (unsigned worker = 1; worker < wanted; ++worker) {
                helpers.emplace_back(work, worker);
            }
        } catch (const std::system_error&) {
            // Fewer threads: those started and this one do the rest.
        } catch (const std::bad_alloc&) {
        }
        work(0);
    }
    // Read without the lock: the block's end has joined every helper.
    if (failure) {
        std::rethrow_exception(failure);
    }
}
