// How barhost ends when it is told to (SIGINT, SIGTERM, SIGHUP) and when a plug-in crashes.
#pragma once

#include "platform/CrashText.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

// For a whole batch run: the stop signals are held back in every thread, and one watcher thread
// takes them; it waits until no outputs are being published, removes every temporary and ends the
// process with status 128 + signal. Create it before any other thread.
class StopOnSignal {
public:
    StopOnSignal();
    ~StopOnSignal();
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;
};

// Held while the outputs of one input are moved into place, so that a stop signal ends the process
// before or after, never between them.
std::unique_lock<std::mutex> HoldOffStop();

// For --follow: the stop signals, while it lives, are held back and can be waited for together with
// the input, so that the run ends cleanly.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    // Waits until the file descriptor fd (none when negative) is readable, a stop signal has come
    // or timeoutMs passed (never, when negative). Returns the signal, or 0.
    int Wait(int fd, int timeoutMs) const;

private:
    int fd_ = -1;
    struct Masks;
    std::unique_ptr<Masks> masks_;
};

// Whether a read of the file descriptor fd would return at once: input is waiting, or the input
// has ended. A regular file always says so.
bool InputWaiting(int fd);

// The name of a signal for messages ("Interrupt", "Terminated").
std::string SignalName(int signal);

// While it lives on a thread: a crash of that thread (SIGSEGV, SIGBUS, SIGFPE, SIGILL), an abort
// (abort(), a failed assertion, std::terminate) or a call of exit() or quick_exit() on it writes
// "before (cause)after" and a line end to stderr, from a handler on a stack of its own, removes every
// temporary and ends the process with exitStatus; with a hold, once the hold lets it (CrashHold).
class CrashGuard {
public:
    CrashGuard(const std::string& before, const std::string& after, int exitStatus,
               CrashHold* hold = nullptr);
    ~CrashGuard();
    CrashGuard(const CrashGuard&) = delete;
    CrashGuard& operator=(const CrashGuard&) = delete;

private:
    CrashText text_;
    bool ownStack_;
};

// After a guarded call on this thread: a stop signal (SIGINT, SIGTERM, SIGHUP) that the code called
// raised on its own thread (raise()), which the held-back stop signals would otherwise leave pending
// unseen, or take as a stop of the whole run. Taken away, and returned; nothing when none was. A stop
// sent from elsewhere is left to what waits for it.
std::optional<int> TakeStopRaisedHere();
