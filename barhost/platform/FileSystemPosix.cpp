/*
 * Answers questions about paths and standard streams through stat, statvfs, access and
 * std::filesystem. A query that the system refuses gives an ordinary value (Missing, nothing or
 * false), so callers cannot tell a refusal from a plain no; MakeFolders instead throws on a system
 * error. Nothing is cached: each call asks the system afresh.
 */
#include "platform/FileSystem.h"
#include "platform/StatPosix.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

FileStatus StatusFromStat(const struct stat& info) {
    FileStatus status;
    status.Kind = S_ISREG(info.st_mode)   ? FileKind::Regular
                  : S_ISDIR(info.st_mode) ? FileKind::Directory
                                          : FileKind::Other;
    status.Id = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    // Drops the file type and keeps the set-ID and sticky bits with the permissions: 0100644
    // becomes 0644.
    status.Mode = static_cast<std::uint32_t>(info.st_mode & 07777);
    status.Owner = info.st_uid;
    status.Group = info.st_gid;
    status.Links = static_cast<std::uint64_t>(info.st_nlink);
    status.Size = static_cast<std::uint64_t>(info.st_size);
    return status;
}

std::filesystem::path PathOf(const std::string& text) { return std::filesystem::path(text); }

std::string TextOf(const std::filesystem::path& path) { return path.string(); }

FileStatus StatusOfPath(const std::string& path) {
    struct stat info {};
    // Any failure reads as Missing, including a dangling link or a parent folder that may not be
    // searched.
    if (::stat(path.c_str(), &info) != 0) {
        return {};
    }
    return StatusFromStat(info);
}

std::optional<std::string> SymbolicLinkText(const std::string& path) {
    std::error_code error;
    // symlink_status looks at the link itself; on failure its result is no symlink, so error needs
    // no test here.
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) {
        return std::nullopt;
    }
    const std::filesystem::path text = std::filesystem::read_symlink(path, error);
    if (error) {
        return std::nullopt;
    }
    return text.string();
}

bool IsReadOnly(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    // Mode 0444 has no write bit and is read-only even for root, whom access would let through;
    // 0644 owned by another user is caught by access.
    return (info.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

bool OnReadOnlyFileSystem(const std::string& path) {
    struct statvfs info {};
    return ::statvfs(path.c_str(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
}

std::optional<int> StandardStreamAlias(const std::string& path) {
    for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (path.starts_with(prefix)) {
            const std::string_view number = std::string_view(path).substr(prefix.size());
            int fd = -1;
            const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fd);
            // The whole rest must be the number: "/dev/fd/2" gives 2, while "/dev/fd/1x" and
            // "/dev/fd/3" give nothing.
            if (error == std::errc() && end == number.data() + number.size() && (fd == 1 || fd == 2)) {
                return fd;
            }
            return std::nullopt;
        }
    }
    if (path == "/dev/stdout") {
        return 1;
    }
    if (path == "/dev/stderr") {
        return 2;
    }
    return std::nullopt;
}

bool StandardStreamClosed(int stream) {
    // The placeholder of HoldClosedStandardStreams is a descriptor of no file to read or write.
    const int flags = ::fcntl(stream, F_GETFL);
    return flags < 0 || (flags & O_PATH) == O_PATH;
}

void MakeFolders(const std::string& path) {
    std::error_code error;
    // An existing folder makes this return false without an error, so error is tested, not the
    // result.
    std::filesystem::create_directories(path, error);
    if (error) {
        throw std::runtime_error("cannot create folder " + path + ": " + error.message());
    }
}
