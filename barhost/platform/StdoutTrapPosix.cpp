/*
 * Descriptor 1 leads into a memory file from the first live trap until the last one goes. Traps
 * share that file, a count and a lock; each notes the file's position when set, and Take reports
 * what was written past that mark.
 */
#include "StdoutTrap.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::size_t StartBytes = 64;

// One for the process, as standard output is.
struct Trap {
    std::mutex Mutex;
    int Users = 0;
    int Saved = -1;   // standard output while it is trapped
    int Sink = -1;    // a file in memory, emptied whenever the last trap goes
};

Trap& TheTrap() {
    static Trap trap;
    return trap;
}

// After dup2, descriptor 1 and Sink share one position, so it counts the bytes written since the
// last emptying.
std::uint64_t Written(const Trap& trap) {
    const off_t at = trap.Sink >= 0 ? ::lseek(trap.Sink, 0, SEEK_CUR) : 0;
    return at > 0 ? static_cast<std::uint64_t>(at) : 0;
}

}  // namespace

StdoutTrap::StdoutTrap() {
    Trap& trap = TheTrap();
    const std::lock_guard lock(trap.Mutex);
    std::fflush(stdout);
    if (trap.Users++ == 0) {
        if (trap.Sink < 0) {
            trap.Sink = ::memfd_create("barhost-plugin-stdout", MFD_CLOEXEC);
        }
        if (trap.Sink >= 0) {
            trap.Saved = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
            if (trap.Saved >= 0) {
                ::dup2(trap.Sink, STDOUT_FILENO);
            }
        }
    }
    start_ = Written(trap);
}

StdoutTrap::~StdoutTrap() {
    Trap& trap = TheTrap();
    const std::lock_guard lock(trap.Mutex);
    // Flushed before the switch back, or buffered plug-in text would reach the real output.
    std::fflush(stdout);
    if (--trap.Users == 0 && trap.Saved >= 0) {
        ::dup2(trap.Saved, STDOUT_FILENO);
        ::close(trap.Saved);
        trap.Saved = -1;
        // Truncating leaves the position where it was, hence the seek.
        if (::ftruncate(trap.Sink, 0) == 0) {
            ::lseek(trap.Sink, 0, SEEK_SET);
        }
    }
}

StdoutTrap::Caught StdoutTrap::Take() {
    Trap& trap = TheTrap();
    const std::lock_guard lock(trap.Mutex);
    std::fflush(stdout);
    Caught caught;
    const std::uint64_t end = Written(trap);
    if (end <= start_) {
        return caught;
    }
    // With start_ 100 and end 250, Size is 150 and Start holds 64 bytes.
    caught.Size = end - start_;
    caught.Start.resize(static_cast<std::size_t>(std::min<std::uint64_t>(caught.Size, StartBytes)));
    // pread leaves the shared position alone, so later writes still append.
    const ssize_t got = ::pread(trap.Sink, caught.Start.data(), caught.Start.size(), static_cast<off_t>(start_));
    caught.Start.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return caught;
}
