// Keeping what a plug-in prints away from the values that barhost writes to standard output.
#pragma once

#include <cstdint>
#include <string>

// While one lives, standard output (its descriptor, and the C library's stream) leads into a file of
// its own, so that text written there by code barhost calls cannot mix with the values. Several may
// live at once, on the threads that compute several inputs: standard output comes back when the last
// one goes. Nothing of barhost's own is written to standard output while one lives.
class StdoutTrap {
public:
    StdoutTrap();
    ~StdoutTrap();
    StdoutTrap(const StdoutTrap&) = delete;
    StdoutTrap& operator=(const StdoutTrap&) = delete;

    // What was written to standard output since this trap was set, by any thread: its size (0 for
    // nothing) and its first bytes.
    struct Caught {
        std::uint64_t Size = 0;
        std::string Start;
    };
    Caught Take();

private:
    std::uint64_t start_ = 0;
};
