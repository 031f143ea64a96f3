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
    // Led away for the whole run: what was written since any trap last took it (by a thread of the
    // plug-in's own, between calls or after the last one), taken.
    static Caught Unseen();

private:
    std::uint64_t start_ = 0;
};

// Standard output led away for the whole run (in the worker process): nothing that code barhost
// calls writes there, at any time, on any thread, can reach barhost's own standard output, which is
// then ValuesDescriptor(1). False where it could not be led away (standard output stays as it is).
bool KeepStdoutAway();
// The descriptor by which barhost writes to standard stream 1 or 2: 1 itself, or where it went when
// standard output was led away for the whole run.
int ValuesDescriptor(int stream);
