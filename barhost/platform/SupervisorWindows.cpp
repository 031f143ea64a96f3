// The supervisor on Windows: the worker is barhost.exe started again with the same command line, in a
// job object that ends whatever it starts with it, sharing an unnamed file mapping whose handle it
// inherits (named in BARHOST_WATCH_STATE). Ctrl-C reaches every process of the console, the worker
// too; the supervisor notes it and ends the worker when a plug-in call holds it past a second.
#include "platform/Supervisor.h"

#include "platform/SupervisorText.h"
#include "platform/TemporaryNames.h"
#include "platform/Watch.h"
#include "platform/Windows.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr wchar_t StateVariable[] = L"BARHOST_WATCH_STATE";
// The longest wait for the worker's end between two looks at the deadlines.
constexpr DWORD PollMs = 20;

// Shared by the console handler, which Windows runs on a thread of its own, and the loop in
// Supervise; 0 means that no stop was asked.
std::atomic<std::int64_t>& StopAskedMs() {
    static std::atomic<std::int64_t> at{0};
    return at;
}

BOOL WINAPI NoteStop(DWORD) {
    std::int64_t none = 0;
    // Only the first stop is stored, since the exchange needs a 0: pressing Ctrl-C again does not
    // lengthen the grace period.
    StopAskedMs().compare_exchange_strong(none, SteadyMilliseconds());
    return TRUE;  // the worker stops; this process waits for it
}

void WriteStderr(const std::string& text) {
    DWORD put = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &put,
                nullptr);
}

[[noreturn]] void EndWith(UINT status) {
    ::ExitProcess(status);
    std::_Exit(static_cast<int>(status));
}

// The job is ended before the files are removed, so that processes still in it do not go on using
// them.
[[noreturn]] void EndForThePlugin(HANDLE job, const std::string& line) {
    ::TerminateJobObject(job, 3);
    // The names the worker registered outlive it, because their registry lies in the shared block.
    RemoveTemporaries();
    WriteStderr(line);
    EndWith(3);
}

// An exception code as the exit status of a process ended by it.
std::string EndedByException(DWORD code) {
    char text[96];
    std::snprintf(text, sizeof text, "crashed on a thread of its own (exception 0x%08lX)",
                  static_cast<unsigned long>(code));
    return text;
}

// Loops until the worker has ended, then leaves by one of the exits below. The wait on the worker
// also paces the checks for late calls.
[[noreturn]] void Supervise(HANDLE worker, HANDLE job, WatchState& state) {
    std::string verdict;
    while (true) {
        if (::WaitForSingleObject(worker, PollMs) == WAIT_OBJECT_0) {
            // Stays 3 if the exit code cannot be read.
            DWORD status = 3;
            ::GetExitCodeProcess(worker, &status);
            // A worker ended for a late call has the job's status 3, which says nothing about the
            // cause, so the verdict comes first.
            if (!verdict.empty()) {
                EndForThePlugin(job, verdict);
            }
            if (state.Ended.load() != 0 || state.PluginLoaded.load() == 0) {
                ::TerminateJobObject(job, status);
                RemoveTemporaries();
                EndWith(status);
            }
            // Exception codes of error severity start at 0xC0000000: 0xC0000005 is reported as an
            // exception, 3 as an exit status.
            EndForThePlugin(job, PluginFaultLine(state, status >= 0xC0000000u
                                                            ? EndedByException(status)
                                                            : EndedWithStatus(static_cast<int>(status))));
        }
        // One verdict is enough: later passes only wait for the worker to be gone, and the line is
        // written then.
        if (verdict.empty()) {
            if (std::string late = LateCall(state, SteadyMilliseconds(), StopAskedMs().load());
                !late.empty()) {
                verdict = std::move(late);
                ::TerminateJobObject(job, 3);
            }
        }
    }
}

// The worker's side: the mapping its supervisor named.
bool JoinSupervisor(const wchar_t* value) {
    // An inherited handle has the same value in the child, so the decimal text is enough to find
    // the mapping.
    const auto handle =
        reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::wcstoull(value, nullptr, 10)));
    void* memory = ::MapViewOfFile(handle, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (memory == nullptr) {
        return false;
    }
    ::SetEnvironmentVariableW(StateVariable, nullptr);
    // Joined, not made: making the block again would reset the state the supervisor is already
    // watching.
    SetWatched(JoinWatchBlock(memory));
    return true;
}

// A standard handle reaches the worker only if it is marked inheritable; a process without a
// console may have none.
void Inheritable(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
}

}  // namespace

void RunSupervised() {
    wchar_t value[32];
    // The worker runs this same function from the same program; the variable tells it which side
    // it is on, so it does not start another worker.
    if (::GetEnvironmentVariableW(StateVariable, value, 32) > 0) {
        JoinSupervisor(value);
        return;
    }
    if (::GetEnvironmentVariableW(L"BARHOST_UNSUPERVISED", value, 32) > 0) {
        return;
    }
    const std::size_t bytes = WatchBlockBytes();
    // TRUE makes the mapping's handle inheritable, without which the number passed to the worker
    // would mean nothing there.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE,
                                                static_cast<DWORD>(static_cast<std::uint64_t>(bytes) >> 32),
                                                static_cast<DWORD>(bytes), nullptr);
    void* memory = mapping != nullptr ? ::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr;
    if (memory == nullptr) {
        return;
    }
    WatchState* const state = MakeWatchBlock(memory);

    wchar_t program[32768];
    const DWORD length = ::GetModuleFileNameW(nullptr, program, 32768);
    const HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    // A path that does not fit is cut and reported with the full buffer size, hence the upper
    // check.
    if (length == 0 || length >= 32768 || job == nullptr) {
        return;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // The supervisor holds the job's handle and does not pass it on, so however the supervisor
    // ends, the handle closes and the worker ends too.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    // Put into this process's own environment, which the worker gets a copy of, and cleared again
    // right after the start.
    const std::wstring handleText = std::to_wstring(reinterpret_cast<std::uintptr_t>(mapping));
    ::SetEnvironmentVariableW(StateVariable, handleText.c_str());
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        Inheritable(which);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    // A copy, because CreateProcessW may write into the command line it is given.
    std::wstring commandLine = ::GetCommandLineW();
    // Suspended until it is in the job: a process it started before that would stay outside and
    // outlive it.
    const BOOL made = ::CreateProcessW(program, commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                                       nullptr, nullptr, &startup, &started);
    ::SetEnvironmentVariableW(StateVariable, nullptr);
    if (!made) {
        return;  // unsupervised
    }
    ::AssignProcessToJobObject(job, started.hProcess);
    ::SetConsoleCtrlHandler(NoteStop, TRUE);
    ::ResumeThread(started.hThread);
    ::CloseHandle(started.hThread);
    Supervise(started.hProcess, job, *state);
}

std::int64_t ThisProcess() { return static_cast<std::int64_t>(::GetCurrentProcessId()); }

// TerminateProcess ends the copy without running exit handlers or telling loaded modules.
void EndForkedCopy() noexcept {
    ::TerminateProcess(::GetCurrentProcess(), 0);
    std::_Exit(0);
}

// Windows has no fork(); a process a plug-in starts is in the worker's job, and ends with it.
bool StartedProcesses() { return false; }
