/*
 * Records in a shared block of memory which plug-in is loaded, which input was last called with,
 * which calls are running and until when, and whether the process ended on purpose. MakeWatchBlock
 * builds the block, JoinWatchBlock takes up one already built, and SetWatched then directs the
 * recording functions to it. While none is set, they do nothing.
 */
#include "platform/Watch.h"

#include "platform/TemporaryNames.h"

#ifdef _WIN32
#include "platform/Windows.h"
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Process-wide by nature: the block is the process's tie to its supervisor, and the crash and stop
// handlers find it only so.
WatchState*& TheState() {
    static WatchState* state = nullptr;
    return state;
}

// Cuts the text to fit and ends it with a NUL: with room 8, ten bytes keep seven. room must be at
// least 1, as room - 1 is unsigned.
void Copy(char* to, std::size_t room, const std::string& text) {
    const std::size_t size = std::min(text.size(), room - 1);
    std::memcpy(to, text.data(), size);
    to[size] = '\0';
}

}  // namespace

std::size_t WatchBlockBytes() { return sizeof(WatchState) + TemporaryRegistryBytes(); }

WatchState* MakeWatchBlock(void* memory) {
    auto* state = new (memory) WatchState();
    PlaceTemporaryRegistry(static_cast<char*>(memory) + sizeof(WatchState));
    return state;
}

// Constructs nothing: the memory must already hold a WatchState that MakeWatchBlock built.
WatchState* JoinWatchBlock(void* memory) {
    PlaceTemporaryRegistry(static_cast<char*>(memory) + sizeof(WatchState));
    return static_cast<WatchState*>(memory);
}

WatchState* Watched() { return TheState(); }

void SetWatched(WatchState* state) { TheState() = state; }

std::int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void WatchPlugin(const std::string& path) {
    if (WatchState* state = Watched()) {
        Copy(state->Plugin, sizeof state->Plugin, path);
        // Raised after the path is copied, so whoever sees 1 finds it written.
        state->PluginLoaded.store(1);
    }
}

void WatchTimeout(double seconds) {
    if (WatchState* state = Watched()) {
        // Rounds to the nearest millisecond: 0.0016 s becomes 2. A result of 0 leaves calls
        // without a deadline.
        state->TimeoutMs.store(static_cast<std::int64_t>(seconds * 1000.0 + 0.5));
    }
}

WatchedCall::WatchedCall(const std::string& input, const std::string& after) {
    WatchState* state = Watched();
    if (state == nullptr) {
        return;
    }
    // The last call's input under a count, so that the supervisor reads a whole one (the count is
    // odd while it changes).
    state->Calls.fetch_add(1);
    Copy(state->LastInput, sizeof state->LastInput, input);
    Copy(state->LastAfter, sizeof state->LastAfter, after);
    state->Calls.fetch_add(1);
    for (std::size_t i = 0; i < WatchCalls; ++i) {
        int expected = 0;
        // Busy goes from 0 (free) to 2 (being filled) to 1 (filled). The exchange lets one thread
        // win the slot, and its fields are written before 1 is stored.
        if (state->Slots[i].Busy.compare_exchange_strong(expected, 2)) {
            WatchCallSlot& slot = state->Slots[i];
            Copy(slot.Input, sizeof slot.Input, input);
            Copy(slot.After, sizeof slot.After, after);
            const std::int64_t timeout = state->TimeoutMs.load();
            slot.DeadlineMs.store(timeout > 0 ? SteadyMilliseconds() + timeout : 0);
            slot.Busy.store(1);  // filled
            slot_ = static_cast<int>(i);
            return;
        }
    }
}

WatchedCall::~WatchedCall() {
    if (slot_ >= 0) {
        WatchCallSlot& slot = Watched()->Slots[slot_];
        // Cleared while the slot is still held, so it cannot wipe the next owner's deadline.
        slot.DeadlineMs.store(0);
        slot.Busy.store(0);
    }
}

void EndingOnPurpose(int status) noexcept {
    if (WatchState* state = Watched()) {
        state->Status.store(status);
        state->Ended.store(1);
    }
}

void EndProcess(int status, bool flush) noexcept {
    // Has to come first: neither ending below writes out stdio buffers.
    if (flush) {
        std::fflush(nullptr);
    }
    EndingOnPurpose(status);
#ifdef _WIN32
    // Nothing of a module's (a plug-in's detach code) runs on the way out.
    ::TerminateProcess(::GetCurrentProcess(), static_cast<unsigned>(status));
#endif
    std::_Exit(status);
}
