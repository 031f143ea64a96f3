// The plug-in loader on Windows: LoadLibraryExW and GetProcAddress, with the system's message for
// the error code as the reason.
#include "PluginModule.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include <windows.h>

namespace {

// UTF-8 to UTF-16; nothing when the text is not well-formed UTF-8.
std::optional<std::wstring> WideText(std::string_view utf8) {
    if (utf8.empty()) {
        return std::wstring();
    }
    const int size = static_cast<int>(utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (length <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length);
    return wide;
}

// The system's text for an error code about the file at path, in UTF-8, without the line break it
// ends with. Some texts name the file by an insert ("%1 is not a valid Win32 application."): the
// inserts are not expanded by the system (it would read arguments that were never passed), and %1
// is then filled in with the path here.
std::string SystemMessage(DWORD code, const std::string& path) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length != 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
    ::LocalFree(text);
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
        message.pop_back();
    }
    const std::u8string utf8 = std::filesystem::path(message).u8string();
    std::string reason(utf8.begin(), utf8.end());
    for (std::size_t at = reason.find("%1"); at != std::string::npos;
         at = reason.find("%1", at + path.size())) {
        reason.replace(at, 2, path);
    }
    return (reason.empty() ? std::string("error") : reason) + " (code " + std::to_string(code) + ")";
}

// Whether the file at path exists and does not start as a Windows module ("MZ").
bool NotASharedLibrary(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char magic[2] = {};
    if (!in.is_open()) {
        return false;
    }
    return !in.read(magic, sizeof magic) || magic[0] != 'M' || magic[1] != 'Z';
}

// The DLLs a module imports, by name, read from its import table (the module mapped as an image, not
// run).
std::vector<std::string> ImportedLibraries(const std::filesystem::path& file) {
    std::vector<std::string> names;
    const HMODULE image = ::LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (image == nullptr) {
        return names;
    }
    // The low bits of a module mapped as a resource tell it apart from a loaded one.
    const auto* base = reinterpret_cast<const unsigned char*>(reinterpret_cast<std::uintptr_t>(image) &
                                                              ~static_cast<std::uintptr_t>(3));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress != 0) {
        for (const auto* entry =
                 reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
             entry->Name != 0; ++entry) {
            names.emplace_back(reinterpret_cast<const char*>(base + entry->Name));
        }
    }
    ::FreeLibrary(image);
    return names;
}

// The first DLL that the module imports and that is found neither beside it nor where the system
// looks for DLLs.
std::optional<std::string> MissingDependency(const std::filesystem::path& file) {
    for (const std::string& name : ImportedLibraries(file)) {
        std::error_code error;
        if (std::filesystem::exists(file.parent_path() / name, error)) {
            continue;
        }
        const std::wstring wide(name.begin(), name.end());
        const HMODULE found = ::LoadLibraryExW(wide.c_str(), nullptr,
                                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
        if (found == nullptr) {
            return name;
        }
        ::FreeLibrary(found);
    }
    return std::nullopt;
}

}  // namespace

void CPluginModule::Closer::operator()(void* handle) const {
    if (handle != nullptr) {
        ::FreeLibrary(static_cast<HMODULE>(handle));
    }
}

CPluginModule CPluginModule::LoadFile(const std::string& path) {
    const std::optional<std::wstring> wide = WideText(path);
    if (!wide) {
        throw std::runtime_error("cannot load plug-in " + path + ": the path is not valid UTF-8 text");
    }
    // A path of any form (a bare name included) made absolute, so that the loader takes this file and
    // never searches for one of that name; the file's own folder is searched first for the libraries
    // it needs (SysFuncs.dll and the C++ run-time beside it).
    std::error_code error;
    const std::filesystem::path given(*wide);
    const std::filesystem::path file = std::filesystem::absolute(given, error);
    HMODULE module = ::LoadLibraryExW((error ? given : file).c_str(), nullptr,
                                      LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (module == nullptr) {
        const DWORD code = ::GetLastError();
        const std::filesystem::path& loaded = error ? given : file;
        if (NotASharedLibrary(loaded)) {
            throw std::runtime_error("cannot load plug-in " + path +
                                     ": it is not a shared library (a plug-in is a .dll file built as one)");
        }
        if (code == ERROR_MOD_NOT_FOUND) {
            // The system blames the plug-in for a library it needs.
            if (const std::optional<std::string> missing = MissingDependency(loaded)) {
                throw std::runtime_error("cannot load plug-in " + path + ": it needs " + *missing +
                                         ", which is neither beside it nor where the system finds DLLs (" +
                                         SystemMessage(code, path) + ")");
            }
        }
        throw std::runtime_error("cannot load plug-in " + path + ": " + SystemMessage(code, path));
    }
    std::unique_ptr<void, Closer> handle(module);
    const FARPROC symbol = ::GetProcAddress(module, PluginEntryName);
    if (symbol == nullptr) {
        const DWORD code = ::GetLastError();
        throw std::runtime_error("plug-in " + path + " has no " + PluginEntryName + ": " +
                                 SystemMessage(code, path));
    }
    // GetProcAddress hands out every export as one function pointer type.
    const auto entry = reinterpret_cast<PluginEntry>(reinterpret_cast<void*>(symbol));
    return CPluginModule(std::move(handle), entry, path);
}
