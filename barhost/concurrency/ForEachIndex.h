// The one thread pool: a count of independent tasks, each thread taking the next index until none is
// left.
#pragma once

#include <cstddef>
#include <functional>

// Runs task(index, worker) once for every index in [0, count), on the calling thread and up to
// threads - 1 threads started here; worker (0 for the calling thread, below threads) says which
// thread runs it, for a task that keeps something of its own per thread. Returns once every thread
// has ended.
//
// A task that throws stops the taking of further indices (those under way finish); the first
// exception thrown is thrown here. A thread that cannot be started leaves its share to those that
// did, the calling thread at least, so the work is done however few threads the system gives.
void ForEachIndex(std::size_t count, unsigned threads,
                  const std::function<void(std::size_t index, unsigned worker)>& task);
