#include "platform/StdoutTrap.h"

#include "platform/StdoutAway.h"

#include <cstdio>
#include <mutex>

namespace {

constexpr std::size_t StartBytes = 64;

// One for the process, as standard output is.
struct Trap {
    std::mutex Mutex;
    int Users = 0;
    bool Away = false;
};

Trap& TheTrap() {
    static Trap trap;
    return trap;
}

}  // namespace

StdoutTrap::StdoutTrap() {
    Trap& trap = TheTrap();
    const std::lock_guard lock(trap.Mutex);
    // What the C library holds for standard output still goes where it was meant to.
    std::fflush(stdout);
    if (trap.Users++ == 0) {
        trap.Away = LeadStdoutAway();
    }
    start_ = trap.Away ? StdoutAwayBytes() : 0;
}

StdoutTrap::~StdoutTrap() {
    Trap& trap = TheTrap();
    const std::lock_guard lock(trap.Mutex);
    std::fflush(stdout);
    if (--trap.Users == 0 && trap.Away) {
        BringStdoutBack();
        trap.Away = false;
    }
}

StdoutTrap::Caught StdoutTrap::Take() {
    Trap& trap = TheTrap();
    const std::lock_guard lock(trap.Mutex);
    std::fflush(stdout);
    Caught caught;
    const std::uint64_t end = trap.Away ? StdoutAwayBytes() : 0;
    if (end > start_) {
        caught.Size = end - start_;
        caught.Start = StdoutAwayText(start_, StartBytes);
    }
    return caught;
}
