/*
 * Carries out the handle's operations as POSIX calls on its descriptor. Reads and writes start
 * again when a signal interrupts them, and their other failures are thrown with errno's reason.
 * Closing, which may not throw, reports through its result instead.
 */
#include "platform/FileHandle.h"
#include "platform/StatPosix.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Call it straight after the failed call, before anything else can change errno.
[[noreturn]] void Fail() { throw std::system_error(errno, std::generic_category()); }

}  // namespace

// A close interrupted by a signal has closed the descriptor all the same (Linux).
bool FileHandle::CloseDescriptor(int fd) noexcept { return ::close(fd) == 0 || errno == EINTR; }

// Not owned, so Release forgets the descriptor without closing it.
FileHandle FileHandle::Standard(int stream) { return FileHandle(stream, false); }

FileHandle FileHandle::OpenForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail();
    }
    return FileHandle(fd, true);
}

FileHandle FileHandle::OpenForWriting(const std::string& path, bool create) {
    // The mode counts only with O_CREAT; a mask of 022 turns 0666 into 0644.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
    if (fd < 0) {
        Fail();
    }
    return FileHandle(fd, true);
}

std::size_t FileHandle::ReadSome(std::span<char> buffer) {
    while (true) {
        // An empty buffer also gives 0, which a caller would take for the end.
        const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            Fail();
        }
    }
}

void FileHandle::Write(std::string_view data) {
    while (!data.empty()) {
        const ssize_t put = ::write(fd_, data.data(), data.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail();
        }
        // A write may take only part: after 4 of 10 bytes, the next round offers the other 6.
        data.remove_prefix(static_cast<std::size_t>(put));
    }
}

std::size_t FileHandle::ReadSomeAt(std::uint64_t offset, std::span<char> buffer) {
    while (true) {
        // pread leaves the file position alone, so threads sharing the descriptor do not disturb
        // each other.
        const ssize_t got = ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            Fail();
        }
    }
}

FileStatus FileHandle::Status() const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        Fail();
    }
    return StatusFromStat(info);
}

void FileHandle::WidenPipe() {
#ifdef F_SETPIPE_SZ
    // A mebibyte is what an unprivileged process may ask for by default.
    ::fcntl(fd_, F_SETPIPE_SZ, 1 << 20);
#endif
}

void FileHandle::Truncate(std::uint64_t size) {
    // The position stays where it was; writing from the start again needs Rewind too, or a gap of
    // zeros comes first.
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        Fail();
    }
}

void FileHandle::Rewind() {
    // Throws for a pipe, which has no position to set.
    if (::lseek(fd_, 0, SEEK_SET) < 0) {
        Fail();
    }
}

void FileHandle::Sync() {
    // A device or a pipe has nothing to sync.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
        Fail();
    }
}
