// The file system on Windows, through the wide API.
#include "platform/FileSystem.h"
#include "platform/Windows.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <io.h>

std::filesystem::path PathOf(const std::string& text) { return std::filesystem::path(WidePath(text)); }

std::string TextOf(const std::filesystem::path& path) { return Utf8Text(path.wstring()); }

FileStatus StatusOfPath(const std::string& path) {
    // No access asked for: a file that another program holds open is still found. The backup
    // semantics open folders too.
    const HANDLE handle =
        ::CreateFileW(WidePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {};
    }
    const FileStatus status = StatusOfHandle(handle);
    ::CloseHandle(handle);
    return status;
}

std::optional<std::string> SymbolicLinkText(const std::string& path) {
    // A symbolic link (or junction) is resolved by the system, and the final path it leads to stands
    // for its text: replacing that file keeps the link, as on POSIX. A link to nothing is not followed.
    const std::wstring wide = WidePath(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return std::nullopt;
    }
    const HANDLE handle =
        ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::wstring resolved(32768, L'\0');
    const DWORD length = ::GetFinalPathNameByHandleW(
        handle, resolved.data(), static_cast<DWORD>(resolved.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    ::CloseHandle(handle);
    if (length == 0 || length >= resolved.size()) {
        return std::nullopt;
    }
    resolved.resize(length);
    // \\?\C:\... is C:\...; \\?\UNC\server\share is \\server\share.
    if (resolved.starts_with(L"\\\\?\\UNC\\")) {
        resolved = L"\\\\" + resolved.substr(8);
    } else if (resolved.starts_with(L"\\\\?\\")) {
        resolved.erase(0, 4);
    }
    return Utf8Text(resolved);
}

bool IsReadOnly(const std::string& path) {
    // A file only: on a folder the attribute means something else (a customised folder).
    const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool OnReadOnlyFileSystem(const std::string& path) {
    wchar_t volume[MAX_PATH + 1];
    DWORD flags = 0;
    return ::GetVolumePathNameW(WidePath(path).c_str(), volume, MAX_PATH + 1) &&
           ::GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
           (flags & FILE_READ_ONLY_VOLUME) != 0;
}

std::optional<int> StandardStreamAlias(const std::string& path) {
    // CONOUT$ is the console itself, not standard output; Windows has no names for the streams.
    (void)path;
    return std::nullopt;
}

bool StandardStreamClosed(int stream) {
    const DWORD which = stream == 0 ? STD_INPUT_HANDLE : stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    const HANDLE handle = ::GetStdHandle(which);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

void MakeFolders(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(PathOf(path), error);
    if (error) {
        throw std::runtime_error("cannot create folder " + path + ": " + error.message());
    }
}
