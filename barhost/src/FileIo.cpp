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

std::string Reason() { return std::strerror(errno); }

std::runtime_error FileError(const std::string& doing, const std::string& path, const std::string& why) {
    return std::runtime_error(doing + " " + path + ": " + why);
}

}  // namespace

InputFile::InputFile(const std::string& path) : name_(path == "-" ? "standard input" : path) {
    if (path == "-") {
        fd_ = STDIN_FILENO;
        return;
    }
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        throw FileError("cannot open", path, Reason());
    }
    struct stat info {};
    if (::fstat(fd_, &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            ::close(fd_);
            throw FileError("cannot read", path, "it is a folder");
        }
        if (S_ISREG(info.st_mode)) {
            sizeHint_ = static_cast<std::size_t>(info.st_size);
        }
    }
}

InputFile::~InputFile() {
    if (fd_ > STDERR_FILENO) {
        ::close(fd_);
    }
}

std::size_t InputFile::Read(std::span<char> buffer) {
    std::size_t used = 0;
    while (used < buffer.size()) {
        const ssize_t got = ::read(fd_, buffer.data() + used, buffer.size() - used);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError("cannot read", name_, Reason());
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    return used;
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
    if (path == "-") {
        fd_ = STDOUT_FILENO;
        path_ = "standard output";
        return;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode)) {
            throw FileError("cannot write", path, "it is a folder");
        }
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) {
            throw FileError("cannot open", path, Reason());
        }
        return;
    }
    // A new file beside the target keeps the rename within one file system. O_EXCL with a name of
    // this process and a counter keeps concurrent writers apart.
    const std::filesystem::path target(path);
    for (int attempt = 0; fd_ < 0; ++attempt) {
        temporary_ = (target.parent_path() / ("." + target.filename().string() + ".tmp-" +
                                              std::to_string(::getpid()) + "-" + std::to_string(attempt)))
                         .string();
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && (errno != EEXIST || attempt > 1000)) {
            temporary_.clear();
            throw FileError("cannot create", path, Reason());
        }
    }
}

OutputFile::~OutputFile() {
    if (fd_ > STDERR_FILENO) {
        ::close(fd_);
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
    }
}

void OutputFile::Write(std::string_view data) {
    try {
        WriteAll(fd_, data);
    } catch (const std::system_error& error) {
        throw FileError("cannot write", path_, error.code().message());
    }
}

void OutputFile::Commit() {
    if (temporary_.empty()) {
        return;
    }
    // The data reaches the disk before the name does, so that a crash leaves the old file or the
    // new one.
    const int fd = fd_;
    fd_ = -1;
    if (::fsync(fd) != 0) {
        const std::string why = Reason();
        ::close(fd);
        throw FileError("cannot write", path_, why);
    }
    if (::close(fd) != 0 || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
        throw FileError("cannot write", path_, Reason());
    }
    temporary_.clear();
}

void WriteOutput(const std::string& path, std::string_view data) {
    OutputFile file(path);
    file.Write(data);
    file.Commit();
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

void MakeFolders(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
        throw FileError("cannot create folder", path, error.message());
    }
}
