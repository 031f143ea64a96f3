// The plug-in loader on Windows: LoadLibraryExW and GetProcAddress, with the system's message for
// the error code as the reason.
#include "PluginModule.h"

#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <windows.h>

namespace {

// The system's text for an error code, in UTF-8, without the line break it ends with.
std::string SystemMessage(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length != 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
    ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
        message.pop_back();
    }
    const std::u8string utf8 = std::filesystem::path(message).u8string();
    std::string reason(utf8.begin(), utf8.end());
    return (reason.empty() ? std::string("error") : reason) + " (code " + std::to_string(code) + ")";
}

} // namespace

void CPluginModule::Closer::operator()(void* handle) const {
    if (handle != nullptr) {
        ::FreeLibrary(static_cast<HMODULE>(handle));
    }
}

CPluginModule CPluginModule::Load(const std::string& path) {
    // A path of any form (a bare name included) made absolute, so that the loader takes this file and
    // never searches for one of that name; the file's own folder is searched first for the libraries
    // it needs (SysFuncs.dll and the C++ run-time beside it).
    std::error_code error;
    const std::filesystem::path given(std::u8string_view(reinterpret_cast<const char8_t*>(path.data()), path.size()));
    const std::filesystem::path file = std::filesystem::absolute(given, error);
    HMODULE module = ::LoadLibraryExW((error ? given : file).c_str(), nullptr,
                                      LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (module == nullptr) {
        throw std::runtime_error("cannot load plug-in " + path + ": " + SystemMessage(::GetLastError()));
    }
    std::unique_ptr<void, Closer> handle(module);
    const FARPROC symbol = ::GetProcAddress(module, PluginEntryName);
    if (symbol == nullptr) {
        throw std::runtime_error("plug-in " + path + " has no " + PluginEntryName + ": " +
                                 SystemMessage(::GetLastError()));
    }
    // GetProcAddress hands out every export as one function pointer type.
    const auto entry = reinterpret_cast<PluginEntry>(reinterpret_cast<void*>(symbol));
    return CPluginModule(std::move(handle), entry, path);
}
