// Shared by the crash handlers of the platform layer: what the handler writes for the crashing
// thread, held by its CrashGuard. A thread outside a guard has none. The thread finds it by a
// thread-local pointer, never a thread-local object with a destructor: MinGW-w64 can free a thread's
// thread-local storage before such a destructor runs at the thread's end, which corrupts the heap
// (rare crashes of barhost.exe --out-dir under Wine, whose exit status is then anything).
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
