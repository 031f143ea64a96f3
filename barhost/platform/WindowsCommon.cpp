/*
 * Carries Windows conventions over to the POSIX-like ones used elsewhere: text between UTF-8 and
 * UTF-16, system error codes to errno values, and an open handle to a FileStatus. The functions
 * share no state; FailWithLastError is the one that builds on another, asking ErrnoOf which error
 * category to throw in.
 */
#include "platform/Windows.h"

#include <cerrno>
#include <system_error>

#include <io.h>

std::wstring WidePath(std::string_view utf8) {
    // The conversion call reports a length of 0 as an error, so empty text is answered here.
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    // The first call, without a buffer, gives the length needed. As the input size is passed, no
    // terminating NUL is counted, and the string gets exactly the text.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string Utf8Text(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

int ErrnoOf(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD: return EACCES;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER: return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_INVALID_HANDLE: return EBADF;
    // 0 means that no errno value fits; FailWithLastError then keeps the system's own code.
    default: return 0;
    }
}

void FailWithLastError() {
    // Read before anything else, since a later system call could overwrite the thread's last
    // error.
    const DWORD code = ::GetLastError();
    if (const int value = ErrnoOf(code); value != 0) {
        throw std::system_error(value, std::generic_category());
    }
    throw std::system_error(static_cast<int>(code), std::system_category());
}

HANDLE NativeHandle(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

FileStatus StatusOfHandle(HANDLE handle) {
    FileStatus status;
    BY_HANDLE_FILE_INFORMATION info{};
    // The information call is made for disk files alone. When it fails, the answer is Other too,
    // and the remaining fields keep their defaults.
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info)) {
        status.Kind = FileKind::Other;
        return status;
    }
    status.Kind =
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory : FileKind::Regular;
    // Volume serial and 64-bit file index together tell whether two handles are open on the same
    // file, whatever paths led there.
    status.Id = {info.dwVolumeSerialNumber,
                 (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    // The read-only attribute is the one mode bit Windows keeps; owners and groups are not POSIX ones.
    status.Mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    status.Links = info.nNumberOfLinks;
    // Joined from two 32-bit halves: high 1 and low 0 make 4294967296 bytes.
    status.Size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return status;
}
