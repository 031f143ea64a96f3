// The supervisor on POSIX systems: the worker is a fork of barhost made before any thread or module,
// sharing an anonymous shared mapping with it; the supervisor waits for its end, the stop signals
// and the deadlines of plug-in calls with one sigtimedwait.
#include "platform/Supervisor.h"

#include "platform/SupervisorText.h"
#include "platform/TemporaryNames.h"
#include "platform/Watch.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int PollMs = 20;

void WriteStderr(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const ssize_t put = ::write(STDERR_FILENO, text.data() + at, text.size() - at);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return;
        }
        at += static_cast<std::size_t>(put);
    }
}

// The processes a forking plug-in left behind, which the supervisor inherited as their reaper:
// ended, so that no second barhost writes on.
void EndStrays() {
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) {
        return;
    }
    while (const dirent* task = ::readdir(tasks)) {
        if (task->d_name[0] == '.') {
            continue;
        }
        const std::string path = std::string("/proc/self/task/") + task->d_name + "/children";
        FILE* children = std::fopen(path.c_str(), "r");
        if (children == nullptr) {
            continue;
        }
        long pid = 0;
        while (std::fscanf(children, "%ld", &pid) == 1) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
        std::fclose(children);
    }
    ::closedir(tasks);
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

[[noreturn]] void EndAs(int status) {
    EndStrays();
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        std::signal(signal, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signal);
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        ::raise(signal);
    }
    std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 3);
}

// The plug-in's fault, said, every temporary removed.
[[noreturn]] void EndForThePlugin(const std::string& line) {
    RemoveTemporaries();
    WriteStderr(line);
    EndStrays();
    std::_Exit(3);
}

// A signal the worker did not cause itself and that the default action would say: a stop, a kill.
bool SentFromOutside(int signal) {
    return signal == SIGKILL || signal == SIGINT || signal == SIGTERM || signal == SIGHUP ||
           signal == SIGPIPE;
}

[[noreturn]] void Supervise(pid_t worker, WatchState& state, const sigset_t& waited) {
    std::int64_t stopAskedMs = 0;
    std::string verdict;  // a call past its deadline, or past the stop
    while (true) {
        int status = 0;
        const pid_t ended = ::waitpid(worker, &status, WNOHANG);
        if (ended == worker) {
            if (!verdict.empty()) {
                EndForThePlugin(verdict);
            }
            if (state.Ended.load() != 0 || state.PluginLoaded.load() == 0) {
                EndAs(status);
            }
            if (WIFSIGNALED(status) && SentFromOutside(WTERMSIG(status))) {
                EndAs(status);
            }
            const std::string what = WIFEXITED(status)
                                         ? EndedWithStatus(WEXITSTATUS(status))
                                         : EndedBySignal(WTERMSIG(status), strsignal(WTERMSIG(status)));
            EndForThePlugin(PluginFaultLine(state, what));
        }
        const timespec wait{0, PollMs * 1000000L};
        siginfo_t info{};
        const int signal = ::sigtimedwait(&waited, &info, &wait);
        if (signal == SIGINT || signal == SIGTERM || signal == SIGHUP) {
            // A terminal's Ctrl-C reaches the worker itself, which is in the same process group; a
            // signal sent to this process alone is passed on.
            if (info.si_code == SI_USER || info.si_code == SI_QUEUE) {
                ::kill(worker, signal);
            }
            if (stopAskedMs == 0) {
                stopAskedMs = SteadyMilliseconds();
            }
        }
        if (!verdict.empty()) {
            continue;
        }
        const std::int64_t now = SteadyMilliseconds();
        if (const std::string late = LateCall(state, now, stopAskedMs); !late.empty()) {
            verdict = late;
            ::kill(worker, SIGKILL);
        }
    }
}

}  // namespace

void RunSupervised() {
    if (std::getenv("BARHOST_UNSUPERVISED") != nullptr) {
        return;
    }
    const std::size_t bytes = WatchBlockBytes();
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        return;
    }
    WatchState* const state = MakeWatchBlock(memory);

    sigset_t waited;
    sigemptyset(&waited);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) {
        sigaddset(&waited, signal);
    }
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &waited, &previous);
    const pid_t supervisor = ::getpid();
    const pid_t worker = ::fork();
    if (worker < 0) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return;  // unsupervised
    }
    if (worker == 0) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        // The worker goes with its supervisor, however that ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != supervisor) {
            std::_Exit(3);
        }
        SetWatched(state);
        return;
    }
    // The processes a plug-in forks are reaped here when the worker ends before them.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::signal(SIGPIPE, SIG_IGN);
    Supervise(worker, *state, waited);
}

std::int64_t ThisProcess() { return ::getpid(); }

void EndForkedCopy() noexcept { ::_exit(0); }

bool StartedProcesses() {
    // barhost starts no process of its own.
    int status = 0;
    const pid_t child = ::waitpid(-1, &status, WNOHANG);
    return child != -1 || errno != ECHILD;
}
