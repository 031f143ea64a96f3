#include "platform/TemporaryNames.h"

#include "platform/RemoveFile.h"

#include <array>
#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>

namespace {

// Fixed slots, since a signal handler may neither allocate nor lock. A slot is claimed by a
// compare-and-swap, filled, then marked ready; the handler removes only ready slots.
enum SlotState : int { Free, Claimed, Ready };

// Room for the longest path of a POSIX system (PATH_MAX), and for long paths on Windows.
constexpr std::size_t MaxPath = 4096;

struct Slot {
    std::atomic<int> State{Free};
    char Path[MaxPath];
};

using Registry = std::array<Slot, 256>;

// Process-wide by nature: a signal handler has no other way to find the files. Placed in memory
// that a supervising process shares, where there is one (PlaceTemporaryRegistry).
Registry*& Placed() {
    static Registry* placed = nullptr;
    return placed;
}

Registry& Slots() {
    static Registry own;
    Registry* placed = Placed();
    return placed != nullptr ? *placed : own;
}

// Files being named now, and whether the process is ending.
struct Naming {
    std::atomic<int> Busy{0};
    std::atomic<bool> Ending{false};
};

Naming& NamingState() {
    static Naming naming;
    return naming;
}

}  // namespace

std::size_t TemporaryRegistryBytes() { return sizeof(Registry); }

void PlaceTemporaryRegistry(void* memory) { Placed() = new (memory) Registry(); }

NamingFile::NamingFile() {
    Naming& naming = NamingState();
    naming.Busy.fetch_add(1);
    if (naming.Ending.load()) {
        naming.Busy.fetch_sub(1);
        // The process ends in another thread: this one names no file and waits for the end.
        while (true) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
}

NamingFile::~NamingFile() { NamingState().Busy.fetch_sub(1); }

TemporaryName::TemporaryName(const std::string& path) : path_(path), slot_(Slots().size()) {
    if (path.size() >= MaxPath) {
        throw std::runtime_error("path too long for a temporary file: " + path);
    }
    for (std::size_t i = 0; i < Slots().size(); ++i) {
        int expected = Free;
        if (Slots()[i].State.compare_exchange_strong(expected, Claimed)) {
            path.copy(Slots()[i].Path, path.size());
            Slots()[i].Path[path.size()] = '\0';
            Slots()[i].State.store(Ready);
            slot_ = i;
            return;
        }
    }
    throw std::runtime_error("too many temporary files at once");
}

TemporaryName::~TemporaryName() {
    // Removed before the slot is freed, so that no signal finds the file unregistered.
    if (!kept_) {
        RemoveFileNow(path_.c_str());
    }
    Slots()[slot_].State.store(Free);
}

void RemoveTemporaries() noexcept {
    // A name is given in a few system calls: waiting for them spins a little, and a thread stuck in
    // one (a hung network file system) cannot hold the end of the process for long.
    Naming& naming = NamingState();
    naming.Ending.store(true);
    for (long spins = 0; naming.Busy.load() > 0 && spins < 1'000'000'000L; ++spins) {
    }
    for (Slot& slot : Slots()) {
        if (slot.State.load() == Ready) {
            RemoveFileNow(slot.Path);
        }
    }
}
