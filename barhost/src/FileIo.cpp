#include "FileIo.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes a file descriptor it owns.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int Get() const { return fd_; }
    // Closes now, reporting the error that close may report for a file just written.
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

std::string Reason() { return std::strerror(errno); }

std::runtime_error FileError(const std::string& doing, const std::string& path, const std::string& why) {
    return std::runtime_error(doing + " " + path + ": " + why);
}

void ReadAll(int fd, std::string& out, const std::string& path) {
    std::size_t used = out.size();
    while (true) {
        if (out.size() - used < 65536) {
            out.resize(used + std::max<std::size_t>(65536, used / 2));
        }
        const ssize_t got = ::read(fd, out.data() + used, out.size() - used);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError("cannot read", path, Reason());
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    out.resize(used);
}

}  // namespace

std::string ReadWholeInput(const std::string& path) {
    std::string data;
    if (path == "-") {
        ReadAll(STDIN_FILENO, data, "standard input");
        return data;
    }
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        throw FileError("cannot open", path, Reason());
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            throw FileError("cannot read", path, "it is a folder");
        }
        if (S_ISREG(info.st_mode)) {
            data.reserve(static_cast<std::size_t>(info.st_size) + 1);
        }
    }
    ReadAll(file.Get(), data, path);
    return data;
}

void WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t put = ::write(fd, data.data(), data.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category());
        }
        data.remove_prefix(static_cast<std::size_t>(put));
    }
}

void WriteOutput(const std::string& path, std::string_view data) {
    if (path == "-") {
        try {
            WriteAll(STDOUT_FILENO, data);
        } catch (const std::system_error& error) {
            throw FileError("cannot write", "standard output", error.code().message());
        }
        return;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode)) {
            throw FileError("cannot write", path, "it is a folder");
        }
        FileDescriptor special(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
        if (special.Get() < 0) {
            throw FileError("cannot open", path, Reason());
        }
        try {
            WriteAll(special.Get(), data);
        } catch (const std::system_error& error) {
            throw FileError("cannot write", path, error.code().message());
        }
        return;
    }

    // A new file beside the target, so that the rename stays within one file system. O_EXCL with a
    // name of our own process and a counter keeps concurrent writers apart.
    const std::filesystem::path target(path);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = (target.parent_path() / ("." + target.filename().string() + ".tmp-" +
                                             std::to_string(::getpid()) + "-" + std::to_string(attempt)))
                        .string();
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt > 1000)) {
            throw FileError("cannot create", path, Reason());
        }
    }
    FileDescriptor file(fd);
    const auto fail = [&](const std::string& why) {
        ::unlink(temporary.c_str());
        return FileError("cannot write", path, why);
    };
    try {
        WriteAll(file.Get(), data);
    } catch (const std::system_error& error) {
        throw fail(error.code().message());
    }
    // The data reaches the disk before the name does, so a crash leaves the old file or the new one.
    if (::fsync(file.Get()) != 0 || file.Close() != 0) {
        throw fail(Reason());
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        throw fail(Reason());
    }
}

void MakeFolders(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
        throw FileError("cannot create folder", path, error.message());
    }
}
