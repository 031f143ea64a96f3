#include "platform/StdoutTrap.h"

#include "platform/FileSystem.h"
#include "platform/StdoutAway.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

constexpr std::size_t StartBytes = 64;

// One for the process, as standard output is.
struct Trap {
    std::mutex Mutex;
    int Users = 0;
    bool Away = false;
    bool Always = false;     // led away for the whole run (KeepStdoutAway)
    std::uint64_t Seen = 0;  // bytes that a trap has taken, of those led away for the whole run
};

Trap& TheTrap() {
    static Trap trap;
    return trap;
}

// What was led away from byte from to byte end (nothing when end is not past from).
StdoutTrap::Caught Between(std::uint64_t from, std::uint64_t end) {
    StdoutTrap::Caught caught;
    if (end > from) {
        caught.Size = end - from;
        caught.Start = StdoutAwayText(from, StartBytes);
    }
    return caught;
}

}  // namespace

bool KeepStdoutAway() {
    Trap& trap = TheTrap();
    const std::lock_guard lock(trap.Mutex);
    std::fflush(stdout);
    if (StandardStreamClosed(1)) {
        return false;  // nothing to keep the plug-in's text from: writing there fails, and is said
    }
    trap.Always = trap.Away = LeadStdoutAway();
    return trap.Always;
}

int ValuesDescriptor(int stream) {
    Trap& trap = TheTrap();
    const std::lock_guard lock(trap.Mutex);
    return stream == 1 && trap.Always ? StdoutSavedDescriptor() : stream;
}

StdoutTrap::Caught StdoutTrap::Unseen() {
    Trap& trap = TheTrap();
    const std::lock_guard lock(trap.Mutex);
    std::fflush(stdout);
    const std::uint64_t end = trap.Always ? StdoutAwayBytes() : 0;
    const Caught caught = Between(trap.Seen, end);
    trap.Seen = std::max(trap.Seen, end);
    return caught;
}

StdoutTrap::StdoutTrap() {
    Trap& trap = TheTrap();
    const std::lock_guard lock(trap.Mutex);
    // What the C library holds for standard output still goes where it was meant to.
    std::fflush(stdout);
    if (trap.Always) {
        start_ = StdoutAwayBytes();
        return;
    }
    if (trap.Users++ == 0) {
        trap.Away = LeadStdoutAway();
    }
    start_ = trap.Away ? StdoutAwayBytes() : 0;
}

StdoutTrap::~StdoutTrap() {
    Trap& trap = TheTrap();
    const std::lock_guard lock(trap.Mutex);
    std::fflush(stdout);
    if (trap.Always) {
        return;
    }
    if (--trap.Users == 0 && trap.Away) {
        BringStdoutBack();
        trap.Away = false;
    }
}

StdoutTrap::Caught StdoutTrap::Take() {
    Trap& trap = TheTrap();
    const std::lock_guard lock(trap.Mutex);
    std::fflush(stdout);
    const std::uint64_t end = trap.Away ? StdoutAwayBytes() : 0;
    const Caught caught = Between(start_, end);
    if (caught.Size > 0) {
        trap.Seen = std::max(trap.Seen, end);
    }
    return caught;
}
