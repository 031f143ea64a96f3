// Standard output trapped on Windows: the C run time's descriptor 1 and the process's standard output
// handle both lead into a temporary file that goes when closed. A plug-in with a C run time of its
// own (linked statically) writes through that run time's descriptors, which this does not reach.
#include "StdoutTrap.h"
#include "Windows.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <io.h>

namespace {

constexpr std::size_t StartBytes = 64;

// One for the process, as standard output is.
struct Trap {
    std::mutex Mutex;
    int Users = 0;
    int Saved = -1;                          // descriptor 1 while it is trapped
    HANDLE SavedHandle = nullptr;
    int Sink = -1;                           // the temporary file, emptied whenever the last trap goes
    HANDLE Reader = INVALID_HANDLE_VALUE;    // the same file, with a position of its own
};

Trap& TheTrap() {
    static Trap trap;
    return trap;
}

void OpenSink(Trap& trap) {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) {
        return;
    }
    const std::wstring path = std::wstring(folder) + L"barhost-stdout-" + std::to_wstring(::GetCurrentProcessId()) + L".tmp";
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    trap.Reader = ::ReOpenFile(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    trap.Sink = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
    if (trap.Sink < 0) {
        ::CloseHandle(file);
    }
}

std::uint64_t Written(const Trap& trap) {
    const __int64 at = trap.Sink >= 0 ? ::_lseeki64(trap.Sink, 0, SEEK_CUR) : 0;
    return at > 0 ? static_cast<std::uint64_t>(at) : 0;
}

}  // namespace

StdoutTrap::StdoutTrap() {
    Trap& trap = TheTrap();
    const std::lock_guard lock(trap.Mutex);
    std::fflush(stdout);
    if (trap.Users++ == 0) {
        if (trap.Sink < 0) {
            OpenSink(trap);
        }
        if (trap.Sink >= 0) {
            trap.Saved = ::_dup(1);
            if (trap.Saved >= 0 && ::_dup2(trap.Sink, 1) == 0) {
                trap.SavedHandle = ::GetStdHandle(STD_OUTPUT_HANDLE);
                ::SetStdHandle(STD_OUTPUT_HANDLE, NativeHandle(1));
            }
        }
    }
    start_ = Written(trap);
}

StdoutTrap::~StdoutTrap() {
    Trap& trap = TheTrap();
    const std::lock_guard lock(trap.Mutex);
    std::fflush(stdout);
    if (--trap.Users == 0 && trap.Saved >= 0) {
        ::_dup2(trap.Saved, 1);
        ::_close(trap.Saved);
        trap.Saved = -1;
        ::SetStdHandle(STD_OUTPUT_HANDLE, trap.SavedHandle);
        if (::_chsize_s(trap.Sink, 0) == 0) {
            ::_lseeki64(trap.Sink, 0, SEEK_SET);
        }
    }
}

StdoutTrap::Caught StdoutTrap::Take() {
    Trap& trap = TheTrap();
    const std::lock_guard lock(trap.Mutex);
    std::fflush(stdout);
    Caught caught;
    const std::uint64_t end = Written(trap);
    if (end <= start_) {
        return caught;
    }
    caught.Size = end - start_;
    caught.Start.resize(static_cast<std::size_t>(std::min<std::uint64_t>(caught.Size, StartBytes)));
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(start_);
    at.OffsetHigh = static_cast<DWORD>(start_ >> 32);
    DWORD got = 0;
    if (trap.Reader == INVALID_HANDLE_VALUE ||
        !::ReadFile(trap.Reader, caught.Start.data(), static_cast<DWORD>(caught.Start.size()), &got, &at)) {
        got = 0;
    }
    caught.Start.resize(got);
    return caught;
}
