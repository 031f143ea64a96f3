// barhost runs as two processes: a supervisor, which starts the worker and only watches it, and the
// worker, which does barhost's work and runs the plug-in. Whatever a plug-in does to the process it
// runs in (ends it from any thread with any status, aborts or crashes on a thread of its own, spins
// past a stop or a --timeout, forks), the supervisor sees it, names the plug-in and the input, removes
// the worker's temporary files and ends with the plug-in's exit status. The two share one block of
// memory (WatchState): the worker says in it what it is doing; the supervisor reads it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// Fixed text fields: the block holds no pointers, as it is mapped in two processes.
inline constexpr std::size_t WatchPathBytes = 4096;
inline constexpr std::size_t WatchAfterBytes = 256;
inline constexpr std::size_t WatchCalls = 64;

// One plug-in call under way: the input it computes, what a failure leaves of the outputs, and its
// deadline (milliseconds of the steady clock, which both processes share; 0 for none).
struct WatchCallSlot {
    std::atomic<int> Busy{0};
    std::atomic<std::int64_t> DeadlineMs{0};
    char Input[WatchPathBytes] = {};
    char After[WatchAfterBytes] = {};
};

struct WatchState {
    // The worker ends on purpose, with this status (its own message, if any, said).
    std::atomic<int> Ended{0};
    std::atomic<int> Status{0};
    // The plug-in, once loaded.
    std::atomic<int> PluginLoaded{0};
    char Plugin[WatchPathBytes] = {};
    // The --timeout of each call, for the message.
    std::atomic<std::int64_t> TimeoutMs{0};
    // The input of the last call that started, for an end between calls.
    std::atomic<int> Calls{0};
    char LastInput[WatchPathBytes] = {};
    char LastAfter[WatchAfterBytes] = {};
    WatchCallSlot Slots[WatchCalls];
};

// The block the supervisor maps for both processes: the watch state, then the registry of the
// worker's temporary files (TemporaryNames.h), which the supervisor removes when the worker fails.
std::size_t WatchBlockBytes();
// The block at memory, its registry placed after the state: the state made afresh (the supervisor's
// side, before the worker starts), or as the supervisor made it (the worker's, in a process of its own).
WatchState* MakeWatchBlock(void* memory);
WatchState* JoinWatchBlock(void* memory);

// The state the worker writes, or null where barhost runs unsupervised (the tests of its parts).
WatchState* Watched();
// Set once, by the supervisor's side, in the worker, before anything else runs.
void SetWatched(WatchState* state);

std::int64_t SteadyMilliseconds();

// The worker's side. The plug-in at path is loaded and stays so until the process ends: a thread it
// started may still run its code.
void WatchPlugin(const std::string& path);
// The --timeout of every plug-in call, in seconds (0: none).
void WatchTimeout(double seconds);

// While it lives, a plug-in call on input is under way; after: what a failure would leave of the
// outputs ("; nothing was written").
class WatchedCall {
public:
    WatchedCall(const std::string& input, const std::string& after);
    ~WatchedCall();
    WatchedCall(const WatchedCall&) = delete;
    WatchedCall& operator=(const WatchedCall&) = delete;

private:
    int slot_ = -1;
};

// Ends the worker on purpose with status, its messages said: stdio flushed, and no destructor run
// nor module unloaded (a thread a plug-in started may still run its code). Async-signal-safe without
// the flush (flush = false), for the crash and stop handlers.
[[noreturn]] void EndProcess(int status, bool flush = true) noexcept;
// The same said without ending, for a process that ends by another way right after.
void EndingOnPurpose(int status) noexcept;

// This process's id; a plug-in call that returns in another process returned in a copy of barhost
// that the plug-in forked, which ends at once, doing nothing more (EndForkedCopy).
std::int64_t ThisProcess();
[[noreturn]] void EndForkedCopy() noexcept;
// Whether this process has started a process since it began (a plug-in's fork()); reaps those that
// ended.
bool StartedProcesses();
