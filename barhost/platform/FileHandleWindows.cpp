// Files on Windows: opened by CreateFileW (UTF-8 paths through the wide API, shared for reading,
// writing and deletion as POSIX files are), used through C run-time descriptors in binary mode, so
// that every byte is written as it is on POSIX: no line-end translation.
#include "platform/FileHandle.h"
#include "platform/Windows.h"

#include <cerrno>
#include <climits>
#include <system_error>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace {

[[noreturn]] void Fail() { throw std::system_error(errno, std::generic_category()); }

int DescriptorOf(HANDLE handle, int flags) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        Fail();
    }
    return fd;
}

}  // namespace

bool FileHandle::CloseDescriptor(int fd) noexcept { return ::_close(fd) == 0; }

FileHandle FileHandle::Standard(int stream) {
    // Values and charts go out byte for byte, as on POSIX.
    ::_setmode(stream, _O_BINARY);
    return FileHandle(stream, false);
}

FileHandle FileHandle::OpenForReading(const std::string& path) {
    const HANDLE handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        FailWithLastError();
    }
    return FileHandle(DescriptorOf(handle, _O_RDONLY), true);
}

FileHandle FileHandle::OpenForWriting(const std::string& path, bool create) {
    const HANDLE handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        FailWithLastError();
    }
    return FileHandle(DescriptorOf(handle, _O_WRONLY), true);
}

std::size_t FileHandle::ReadSome(std::span<char> buffer) {
    const auto wanted = static_cast<unsigned>(buffer.size() < INT_MAX ? buffer.size() : INT_MAX);
    const int got = ::_read(fd_, buffer.data(), wanted);
    if (got < 0) {
        // The writing end of a pipe closed: the end of the input, as on POSIX.
        if (::GetLastError() == ERROR_BROKEN_PIPE) {
            return 0;
        }
        Fail();
    }
    return static_cast<std::size_t>(got);
}

void FileHandle::Write(std::string_view data) {
    while (!data.empty()) {
        const auto chunk = static_cast<unsigned>(data.size() < INT_MAX ? data.size() : INT_MAX);
        const int put = ::_write(fd_, data.data(), chunk);
        if (put < 0) {
            Fail();
        }
        data.remove_prefix(static_cast<std::size_t>(put));
    }
}

FileStatus FileHandle::Status() const { return StatusOfHandle(NativeHandle(fd_)); }

void FileHandle::Truncate(std::uint64_t size) {
    if (::_chsize_s(fd_, static_cast<long long>(size)) != 0) {
        Fail();
    }
}

// A pipe's buffer is fixed when it is made.
void FileHandle::WidenPipe() {}

std::size_t FileHandle::ReadSomeAt(std::uint64_t offset, std::span<char> buffer) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const auto wanted = static_cast<DWORD>(buffer.size() < INT_MAX ? buffer.size() : INT_MAX);
    DWORD got = 0;
    if (!::ReadFile(NativeHandle(fd_), buffer.data(), wanted, &got, &at)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) {
            return 0;
        }
        FailWithLastError();
    }
    return got;
}

void FileHandle::Rewind() {
    if (::_lseeki64(fd_, 0, SEEK_SET) < 0) {
        Fail();
    }
}

void FileHandle::Sync() {
    // A console or a pipe has nothing to sync.
    const HANDLE handle = NativeHandle(fd_);
    if (::GetFileType(handle) == FILE_TYPE_DISK && !::FlushFileBuffers(handle)) {
        FailWithLastError();
    }
}
