// Standard output led away on Windows while a plug-in runs: the C run time's descriptor 1 and the
// process's standard output handle both lead into a temporary file that goes when closed. A plug-in
// with a C run time of its own (linked statically) writes through that run time's descriptors, which
// this does not reach.
#include "platform/StdoutAway.h"
#include "platform/Windows.h"

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <io.h>

namespace {

// Made at the first call and kept.
struct Away {
    int Saved = -1;  // where descriptor 1 leads
    HANDLE SavedHandle = nullptr;
    int Sink = -1;
    HANDLE Reader = INVALID_HANDLE_VALUE;  // the same file, with a position of its own
};

Away& TheAway() {
    static Away away;
    return away;
}

void OpenSink(Away& away) {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) {
        return;
    }
    const std::wstring path =
        std::wstring(folder) + L"barhost-stdout-" + std::to_wstring(::GetCurrentProcessId()) + L".tmp";
    const HANDLE file = ::CreateFileW(
        path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    away.Reader = ::ReOpenFile(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    away.Sink = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
    if (away.Sink < 0) {
        ::CloseHandle(file);
    }
}

}  // namespace

bool LeadStdoutAway() {
    Away& away = TheAway();
    if (away.Sink < 0) {
        OpenSink(away);
    }
    if (away.Sink < 0) {
        return false;
    }
    if (away.Saved < 0) {
        away.Saved = ::_dup(1);
    }
    if (away.Saved < 0 || ::_dup2(away.Sink, 1) != 0) {
        return false;
    }
    away.SavedHandle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, NativeHandle(1));
    return true;
}

void BringStdoutBack() {
    Away& away = TheAway();
    ::_dup2(away.Saved, 1);
    ::SetStdHandle(STD_OUTPUT_HANDLE, away.SavedHandle);
    if (StdoutAwayBytes() > 0 && ::_chsize_s(away.Sink, 0) == 0) {
        ::_lseeki64(away.Sink, 0, SEEK_SET);
    }
}

std::uint64_t StdoutAwayBytes() {
    // Descriptor 1 shares the file's position: it is where the next write goes.
    const __int64 at = ::_lseeki64(TheAway().Sink, 0, SEEK_CUR);
    return at > 0 ? static_cast<std::uint64_t>(at) : 0;
}

std::string StdoutAwayText(std::uint64_t offset, std::size_t most) {
    std::string text(most, '\0');
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (TheAway().Reader == INVALID_HANDLE_VALUE ||
        !::ReadFile(TheAway().Reader, text.data(), static_cast<DWORD>(text.size()), &got, &at)) {
        got = 0;
    }
    text.resize(got);
    return text;
}

int StdoutSavedDescriptor() { return TheAway().Saved; }
