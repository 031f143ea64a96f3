#include "platform/Signals.h"

#include "platform/CrashText.h"

#include "platform/TemporaryNames.h"
#include "platform/Watch.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// One for the process: publishing threads and the stop watcher meet here.
std::mutex& PublishMutex() {
    static std::mutex mutex;
    return mutex;
}

void WriteAll(const char* text, std::size_t size) noexcept {
    while (size > 0) {
        const ssize_t put = ::write(STDERR_FILENO, text, size);
        if (put <= 0) {
            if (put < 0 && errno == EINTR) {
                continue;
            }
            return;
        }
        text += put;
        size -= static_cast<std::size_t>(put);
    }
}

// A reader of standard output that went away gives a write error (EPIPE) instead of the end of the
// process, and so does a file grown past the file size limit (ulimit -f: EFBIG instead of SIGXFSZ),
// so that the run says it and still removes its temporaries.
void IgnoreBrokenPipes() {
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

StopOnSignal::StopOnSignal() {
    IgnoreBrokenPipes();
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Ends the process from its own thread: nothing else runs on after it.
    std::thread([set] {
        int signal = 0;
        while (sigwait(&set, &signal) != 0) {
        }
        PublishMutex().lock();  // never unlocked: nothing is published after this
        RemoveTemporaries();
        EndProcess(128 + signal, false);
    }).detach();
}

StopOnSignal::~StopOnSignal() = default;

std::unique_lock<std::mutex> HoldOffStop() { return std::unique_lock<std::mutex>(PublishMutex()); }

struct StopSignals::Masks {
    sigset_t Previous;
};

StopSignals::StopSignals() : masks_(std::make_unique<Masks>()) {
    IgnoreBrokenPipes();
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, &masks_->Previous);
    fd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

StopSignals::~StopSignals() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    pthread_sigmask(SIG_SETMASK, &masks_->Previous, nullptr);
}

int StopSignals::Wait(int fd, int timeoutMs) const {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {fd, POLLIN, 0}};
    const nfds_t count = fd >= 0 ? 2 : 1;
    while (::poll(fds, count, timeoutMs) < 0 && errno == EINTR) {
    }
    if ((fds[0].revents & POLLIN) == 0) {
        return 0;
    }
    signalfd_siginfo info{};
    if (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        return static_cast<int>(info.ssi_signo);
    }
    return 0;
}

bool InputWaiting(int fd) {
    pollfd ready{fd, POLLIN, 0};
    while (true) {
        const int got = ::poll(&ready, 1, 0);
        if (got >= 0 || errno != EINTR) {
            return got > 0;
        }
    }
}

std::string SignalName(int signal) { return strsignal(signal); }

namespace {

// The text of the thread's guard, while there is one. A plain pointer: exit() destroys the thread's
// objects before it runs its handlers, and the guard itself lives on in the frame that called exit().
thread_local const CrashText* guarded = nullptr;
thread_local std::unique_ptr<char[]> crashStack;

const char* CrashCause(int signal) noexcept {
    switch (signal) {
    case SIGSEGV: return "segmentation fault: a bad memory access";
    case SIGBUS: return "bus error: a bad memory access";
    case SIGFPE: return "arithmetic fault, such as an integer division by zero";
    case SIGILL: return "illegal instruction";
    case SIGABRT: return "aborted: abort(), a failed assertion or std::terminate";
    default: return "fatal signal";
    }
}

// The guard's line, every temporary removed, and the guard's status.
[[noreturn]] void EndInGuard(const CrashText& text, const char* cause) noexcept {
    const int verdict = AwaitCrashHold(text);
    if (verdict == CrashHold::GoOn) {
        WriteCrashLine(text, cause, WriteAll);
    }
    RemoveTemporaries();
    EndProcess(verdict == CrashHold::GoOn ? text.Exit : verdict, false);
}

// exit() and quick_exit() in a guarded call would end the process with the status the code called
// chose, without a word, its temporaries left. Outside a guard they end it as they do.
void OnExit() noexcept {
    if (const CrashText* text = guarded) {
        EndInGuard(*text, "it called exit(), which would end barhost");
    }
}

void OnQuickExit() noexcept {
    if (const CrashText* text = guarded) {
        EndInGuard(*text, "it called quick_exit(), which would end barhost");
    }
}

void OnCrash(int signal) noexcept {
    const CrashText* text = guarded;
    if (text == nullptr) {
        // Not in a guarded call: the default action, at once (a signal sent rather than caused by
        // an instruction would not come again on return).
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    EndInGuard(*text, CrashCause(signal));
}

void InstallCrashHandlers() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = OnCrash;
        action.sa_flags = SA_ONSTACK | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
            sigaction(signal, &action, nullptr);
        }
        // Registered after the objects of barhost that are destroyed at exit, so run before them.
        std::atexit(OnExit);
        std::at_quick_exit(OnQuickExit);
        return true;
    }();
    (void)installed;
}

// A stack overflow leaves no stack to run the handler on: the guarded thread gets one of its own,
// unless it has one already (a sanitizer's runtime gives every thread one, and frees it itself).
// Returns whether one was set, to be taken away again by the guard.
bool GiveThreadACrashStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) {
        return false;
    }
    const std::size_t size = std::max<std::size_t>(SIGSTKSZ, 64 * 1024);
    if (!crashStack) {
        crashStack = std::make_unique<char[]>(size);
    }
    stack_t stack{};
    stack.ss_sp = crashStack.get();
    stack.ss_size = size;
    return sigaltstack(&stack, nullptr) == 0;
}

}  // namespace

CrashGuard::CrashGuard(const std::string& before, const std::string& after, int exitStatus, CrashHold* hold)
    : text_{before, after, exitStatus, hold}, ownStack_(GiveThreadACrashStack()) {
    InstallCrashHandlers();
    guarded = &text_;
}

CrashGuard::~CrashGuard() {
    guarded = nullptr;
    if (ownStack_) {
        stack_t none{};
        none.ss_flags = SS_DISABLE;
        sigaltstack(&none, nullptr);
    }
}

std::optional<int> TakeStopRaisedHere() {
    const sigset_t stops = StopSet();
    sigset_t pending;
    if (sigpending(&pending) != 0) {
        return std::nullopt;
    }
    sigset_t pendingStops;
    sigandset(&pendingStops, &pending, &stops);
    if (sigisemptyset(&pendingStops) == 1) {
        return std::nullopt;
    }
    siginfo_t info{};
    const timespec now{};
    const int signal = sigtimedwait(&stops, &info, &now);
    if (signal <= 0) {
        return std::nullopt;
    }
    // barhost sends itself no stop signal: one from this process came from the code called.
    if (info.si_pid == ::getpid()) {
        return signal;
    }
    // Sent from elsewhere and taken here by chance: queued again as it came (its sender kept), for
    // the stop watcher or the follow loop.
    ::syscall(SYS_rt_sigqueueinfo, ::getpid(), signal, &info);
    return std::nullopt;
}
