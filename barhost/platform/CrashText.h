// Shared by the crash handlers of the platform layer: what the handler writes for the crashing
// thread, held by its CrashGuard. A thread outside a guard has none. The thread finds it by a
// thread-local pointer, never a thread-local object with a destructor: MinGW-w64 can free a thread's
// thread-local storage before such a destructor runs at the thread's end, which corrupts the heap
// (rare crashes of barhost.exe --out-dir under Wine, whose exit status is then anything).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>

// A crash that must wait for work on other threads to say its own part first (the reading of an input
// that is computed while it is read): the handler marks Crashed, then waits while Verdict is Pending.
// GoOn lets it write its line and end as it would; any other value ends the process with that status
// without a word, every temporary removed (the other work has said why).
struct CrashHold {
    static constexpr int Pending = -1;
    static constexpr int GoOn = -2;
    std::atomic<bool> Crashed{false};
    std::atomic<int> Verdict{Pending};
};

struct CrashText {
    std::string Before;
    std::string After;
    int Exit = 0;
    CrashHold* Hold = nullptr;
};

// What the handler is to do once the hold, if any, lets it: CrashHold::GoOn, or a status to end with.
// Waits by sleeping, which a signal handler may do; an atomic that is lock-free needs no lock.
inline int AwaitCrashHold(const CrashText& text) noexcept {
    if (text.Hold == nullptr) {
        return CrashHold::GoOn;
    }
    text.Hold->Crashed.store(true);
    int verdict = CrashHold::Pending;
    while ((verdict = text.Hold->Verdict.load()) == CrashHold::Pending) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return verdict;
}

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
