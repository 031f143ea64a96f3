// Stopping and crashes on Windows. Ctrl-C, Ctrl-Break and the closing of the console reach the process
// as console control events, on a thread of their own (SetConsoleCtrlHandler): they stand for SIGINT,
// SIGBREAK and SIGTERM, and end barhost with 128 + that number as on POSIX. A crash of the plug-in is
// a structured exception, taken by a vectored handler before any frame sees it; abort() and raise()
// of SIGTERM are the C run time's signals, and exit() its exit handlers.
#include "platform/CrashText.h"
#include "platform/Signals.h"
#include "platform/TemporaryNames.h"
#include "platform/Watch.h"
#include "platform/Windows.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include <io.h>

namespace {

// One for the process: publishing threads and the stop handler meet here.
std::mutex& PublishMutex() {
    static std::mutex mutex;
    return mutex;
}

int SignalOf(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT: return SIGINT;
    case CTRL_BREAK_EVENT: return SIGBREAK;
    default: return SIGTERM;  // the console closes, the user logs off, the system shuts down
    }
}

BOOL WINAPI StopProcess(DWORD event) {
    PublishMutex().lock();  // never unlocked: nothing is published after this
    RemoveTemporaries();
    EndProcess(128 + SignalOf(event), false);
}

// The stop that --follow waits for: an event set by the control handler, and the signal it stood for.
struct FollowStop {
    HANDLE Event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    volatile LONG Signal = 0;
};

FollowStop& Follow() {
    static FollowStop stop;
    return stop;
}

BOOL WINAPI NoteStop(DWORD event) {
    ::InterlockedExchange(&Follow().Signal, SignalOf(event));
    ::SetEvent(Follow().Event);
    return TRUE;
}

}  // namespace

// A file always; a pipe once it holds data or its writer is gone; a console once it holds input.
bool InputWaiting(int fd) {
    const HANDLE handle = NativeHandle(fd);
    switch (::GetFileType(handle)) {
    case FILE_TYPE_PIPE: {
        DWORD available = 0;
        return !::PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) || available > 0;
    }
    case FILE_TYPE_CHAR: return ::WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
    default: return true;
    }
}

StopOnSignal::StopOnSignal() { ::SetConsoleCtrlHandler(StopProcess, TRUE); }

StopOnSignal::~StopOnSignal() { ::SetConsoleCtrlHandler(StopProcess, FALSE); }

std::unique_lock<std::mutex> HoldOffStop() { return std::unique_lock<std::mutex>(PublishMutex()); }

struct StopSignals::Masks {};

StopSignals::StopSignals() {
    ::ResetEvent(Follow().Event);
    ::InterlockedExchange(&Follow().Signal, 0);
    // Called before any handler registered earlier, so a stop ends the follow loop, not the process.
    ::SetConsoleCtrlHandler(NoteStop, TRUE);
}

StopSignals::~StopSignals() { ::SetConsoleCtrlHandler(NoteStop, FALSE); }

int StopSignals::Wait(int fd, int timeoutMs) const {
    // Pipes cannot be waited for together with an event: their state is looked at every few
    // milliseconds, while the wait for a stop goes on in between.
    constexpr DWORD step = 20;
    const auto start = std::chrono::steady_clock::now();
    while (true) {
        if (::WaitForSingleObject(Follow().Event, 0) == WAIT_OBJECT_0) {
            return static_cast<int>(Follow().Signal);
        }
        if (fd >= 0 && InputWaiting(fd)) {
            return 0;
        }
        DWORD wait = step;
        if (timeoutMs >= 0) {
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - start)
                                    .count();
            if (waited >= timeoutMs) {
                return 0;
            }
            wait = static_cast<DWORD>(std::min<long long>(step, timeoutMs - waited));
        }
        if (::WaitForSingleObject(Follow().Event, wait) == WAIT_OBJECT_0) {
            return static_cast<int>(Follow().Signal);
        }
    }
}

std::string SignalName(int signal) {
    switch (signal) {
    case SIGINT: return "Interrupt";
    case SIGBREAK: return "Break";
    case SIGTERM: return "Terminated";
    default: return "signal " + std::to_string(signal);
    }
}

namespace {

// The text of the thread's guard, while there is one. A plain pointer: exit() may destroy the thread's
// objects before it runs its handlers, and the guard itself lives on in the frame that called exit().
thread_local const CrashText* guarded = nullptr;
// A SIGTERM raised by the guarded code on its own thread, for TakeStopRaisedHere.
thread_local int raisedStop = 0;

const char* CrashCause(DWORD code) noexcept {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "access violation: a bad memory access";
    case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW: return "arithmetic fault, such as an integer division by zero";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION: return "illegal instruction";
    default: return nullptr;  // not a crash: C++ exceptions, debugger events, guard pages
    }
}

void WriteAll(const char* text, std::size_t size) noexcept {
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    while (size > 0) {
        DWORD put = 0;
        if (!::WriteFile(error, text, static_cast<DWORD>(size), &put, nullptr) || put == 0) {
            return;
        }
        text += put;
        size -= put;
    }
}

// The guard's line, every temporary removed, and the guard's status.
void EndInGuard(const CrashText& text, const char* cause) noexcept {
    const int verdict = AwaitCrashHold(text);
    if (verdict == CrashHold::GoOn) {
        WriteCrashLine(text, cause, WriteAll);
    }
    RemoveTemporaries();
    EndProcess(verdict == CrashHold::GoOn ? text.Exit : verdict, false);
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* exception) {
    const char* cause = CrashCause(exception->ExceptionRecord->ExceptionCode);
    if (guarded == nullptr || cause == nullptr) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    EndInGuard(*guarded, cause);
    return EXCEPTION_CONTINUE_SEARCH;
}

// abort(), a failed assertion, std::terminate: the run time would end the process with status 3.
void OnAbort(int) {
    if (const CrashText* text = guarded) {
        EndInGuard(*text, "aborted: abort(), a failed assertion or std::terminate");
    }
}

// raise(SIGTERM): the run time would end the process at once; in a guarded call it is noted and
// returns, as a stop signal held back on POSIX does. The run time resets the handler before calling it.
void OnRaisedStop(int signal) {
    ::signal(SIGTERM, OnRaisedStop);
    if (guarded != nullptr) {
        raisedStop = signal;
        return;
    }
    ::signal(SIGTERM, SIG_DFL);
    ::raise(SIGTERM);
}

void OnExit() {
    if (const CrashText* text = guarded) {
        EndInGuard(*text, "it called exit(), which would end barhost");
    }
}

void InstallCrashHandler() {
    static const bool installed = [] {
        ::AddVectoredExceptionHandler(1, OnCrash);
        ::signal(SIGABRT, OnAbort);
        ::signal(SIGTERM, OnRaisedStop);
        // Registered after the objects of barhost that are destroyed at exit, so run before them.
        std::atexit(OnExit);
        return true;
    }();
    (void)installed;
}

}  // namespace

// A stack overflow leaves little stack for the handler: the thread keeps a reserve for it.
CrashGuard::CrashGuard(const std::string& before, const std::string& after, int exitStatus, CrashHold* hold)
    : text_{before, after, exitStatus, hold}, ownStack_(false) {
    InstallCrashHandler();
    ULONG reserve = 64 * 1024;
    ownStack_ = ::SetThreadStackGuarantee(&reserve) != 0;
    guarded = &text_;
}

CrashGuard::~CrashGuard() { guarded = nullptr; }

std::optional<int> TakeStopRaisedHere() {
    if (raisedStop == 0) {
        return std::nullopt;
    }
    return std::exchange(raisedStop, 0);
}
