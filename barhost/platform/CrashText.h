// Shared by the crash handlers of the platform layer: what the handler writes for the crashing
// thread, held by its CrashGuard. The thread finds it by a thread-local pointer, never by a
// thread-local object of its own: MinGW-w64's thread-local storage can be freed before such an
// object's destructor runs at the thread's end, which then corrupts the heap (seen as rare crashes
// of barhost --out-dir under Wine).
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

struct CrashText {
    std::string Before;
    std::string After;
    int Exit = 0;
};

// The handler's one line, "BEFORE (cause)AFTER", through the system's signal-safe write: nothing
// here allocates or locks.
inline void WriteCrashLine(const CrashText& text, const char* cause,
                           void (*write)(const char*, std::size_t) noexcept) noexcept {
    write(text.Before.data(), text.Before.size());
    write(" (", 2);
    write(cause, std::strlen(cause));
    write(")", 1);
    write(text.After.data(), text.After.size());
    write("\n", 1);
}
