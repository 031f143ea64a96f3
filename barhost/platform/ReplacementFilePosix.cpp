#include "platform/ReplacementFile.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail() { throw std::system_error(errno, std::generic_category()); }

std::string FolderOf(const std::string& target) {
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// A hidden name beside the target, of this process, not yet taken.
std::string HiddenName(const std::string& target, int attempt) {
    const std::filesystem::path path(target);
    return (path.parent_path() / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                                  "-" + std::to_string(attempt)))
        .string();
}

// /proc/self/fd gives an unnamed file a name (linkat follows it); without /proc the file needs a
// name from the start.
bool CanNameUnnamedFiles() { return ::access("/proc/self/fd", X_OK) == 0; }

}  // namespace

ReplacementFile::ReplacementFile(const std::string& target) : target_(target) {
#ifdef O_TMPFILE
    if (CanNameUnnamedFiles()) {
        const int fd = ::open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            handle_ = FileHandle(fd, true);
            return;
        }
        // Not every file system has unnamed files; any other failure is the folder's.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            Fail();
        }
    }
#endif
    for (int attempt = 0;; ++attempt) {
        std::string name = HiddenName(target, attempt);
        // Registered before it exists, so that no signal can leave it behind.
        name_.emplace(name);
        const NamingFile naming;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            handle_ = FileHandle(fd, true);
            return;
        }
        const int why = errno;
        name_->Keep();  // not ours: leave it alone
        name_.reset();
        if (why != EEXIST || attempt > 1000) {
            throw std::system_error(why, std::generic_category());
        }
    }
}

ReplacementFile::~ReplacementFile() {
    // The handle closes first; the name, if any, goes with name_.
    handle_ = FileHandle();
}

void ReplacementFile::KeepAttributes(const FileStatus& old) {
    const int fd = handle_.Native();
    // Only a privileged process may give a file away; anyone may pick a group of their own. What
    // cannot be set stays the process's own, as with any new file.
    if (::fchown(fd, old.Owner, old.Group) != 0) {
        [[maybe_unused]] const int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), old.Group);
    }
    // After the owner, whose change clears the set-user-ID and set-group-ID bits.
    ::fchmod(fd, static_cast<mode_t>(old.Mode));
}

void ReplacementFile::Write(std::string_view data) {
    handle_.Write(data);
    written_ += data.size();
    constexpr std::uint64_t Step = std::uint64_t{8} << 20;
    if (written_ - sent_ >= Step) {
        // Starts the writing out of what is written so far, without waiting for it; a failure shows
        // at the sync of Publish.
        (void)::sync_file_range(handle_.Native(), static_cast<off_t>(sent_),
                                static_cast<off_t>(written_ - sent_), SYNC_FILE_RANGE_WRITE);
        sent_ = written_;
    }
}

void ReplacementFile::Prepare() {
    if (prepared_) {
        return;
    }
    handle_.Sync();
    const NamingFile naming;
    if (!name_) {
        // Linked under a hidden name, then moved over the target: linkat cannot replace a file.
        const std::string link = "/proc/self/fd/" + std::to_string(handle_.Native());
        for (int attempt = 0; !name_; ++attempt) {
            const std::string name = HiddenName(target_, attempt);
            name_.emplace(name);
            if (::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                break;
            }
            const int why = errno;
            name_->Keep();
            name_.reset();
            if (why != EEXIST || attempt > 1000) {
                throw std::system_error(why, std::generic_category());
            }
        }
    }
    handle_.Close();
    KeepOld();
    prepared_ = true;
}

// The old file keeps a second name (a hard link) until the end, so that Undo can move it back; a
// file system without hard links gives none, and the publish then cannot be undone.
void ReplacementFile::KeepOld() {
    struct stat info {};
    hadOld_ = ::lstat(target_.c_str(), &info) == 0;
    if (!hadOld_ || !S_ISREG(info.st_mode)) {
        return;
    }
    for (int attempt = 1000;; ++attempt) {
        const std::string name = HiddenName(target_, attempt);
        old_.emplace(name);
        if (::link(target_.c_str(), name.c_str()) == 0) {
            return;
        }
        const int why = errno;
        old_->Keep();
        old_.reset();
        if (why != EEXIST || attempt > 2000) {
            return;
        }
    }
}

void ReplacementFile::Publish() {
    Prepare();
    const NamingFile naming;
    if (::rename(name_->Path().c_str(), target_.c_str()) != 0) {
        Fail();
    }
    name_->Keep();
    name_.reset();
    published_ = true;
}

void ReplacementFile::Undo() noexcept {
    if (!published_) {
        return;
    }
    const NamingFile naming;
    if (old_) {
        if (::rename(old_->Path().c_str(), target_.c_str()) == 0) {
            old_->Keep();
            old_.reset();
        }
    } else if (!hadOld_) {
        ::unlink(target_.c_str());
    }
    published_ = false;
}
