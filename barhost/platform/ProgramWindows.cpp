#include "platform/Program.h"
#include "platform/Windows.h"

#include <algorithm>
#include <memory>
#include <thread>

#include <shellapi.h>

std::optional<std::string> ExecutablePath() {
    // The buffer grows until the whole path fits: GetModuleFileNameW cuts it short silently.
    for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
        std::wstring path(size, L'\0');
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), size);
        if (length == 0) {
            return std::nullopt;
        }
        if (length < size) {
            path.resize(length);
            return Utf8Text(path);
        }
    }
    return std::nullopt;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&::LocalFree)> wide(
        ::CommandLineToArgvW(::GetCommandLineW(), &count), &::LocalFree);
    if (!wide) {
        return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) {
        arguments.push_back(Utf8Text(wide.get()[i]));
    }
    return arguments;
}

// A standard stream on Windows is a handle of the process (GetStdHandle), and a missing one is
// refused by StandardStreamClosed before its number is used: nothing to hold.
void HoldClosedStandardStreams() {}

unsigned UsableProcessors() { return std::max(1u, std::thread::hardware_concurrency()); }

bool WriteStandardErrorDirectly(std::string_view text) {
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    while (!text.empty()) {
        DWORD put = 0;
        const auto size = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
        if (error == nullptr || error == INVALID_HANDLE_VALUE ||
            !::WriteFile(error, text.data(), size, &put, nullptr) || put == 0) {
            return false;
        }
        text.remove_prefix(put);
    }
    return true;
}
