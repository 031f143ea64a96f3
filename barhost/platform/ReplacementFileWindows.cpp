// The replacement of a file on Windows: a new file under a hidden name beside the target, registered
// with TemporaryNames, flushed to the disk and moved over the target by MoveFileExW with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH. Windows has no unnamed files that can later be
// given a name, so the file is named from the start.
#include "platform/FileSystem.h"
#include "platform/ReplacementFile.h"
#include "platform/Windows.h"

#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <io.h>

namespace {

// A hidden name beside the target, of this process, not yet taken.
std::string HiddenName(const std::string& target, int attempt) {
    const std::filesystem::path path = PathOf(target);
    const std::wstring name = L"." + path.filename().wstring() + L".tmp-" +
                              std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
    return TextOf(path.parent_path() / name);
}

}  // namespace

ReplacementFile::ReplacementFile(const std::string& target) : target_(target) {
    for (int attempt = 0;; ++attempt) {
        const std::string name = HiddenName(target, attempt);
        // Registered before it exists, so that no stop can leave it behind.
        name_.emplace(name);
        const NamingFile naming;
        const HANDLE file =
            ::CreateFileW(WidePath(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
            if (fd < 0) {
                ::CloseHandle(file);
                throw std::system_error(errno, std::generic_category());
            }
            handle_ = FileHandle(fd, true);
            return;
        }
        const DWORD why = ::GetLastError();
        name_->Keep();  // not ours: leave it alone
        name_.reset();
        if ((why != ERROR_FILE_EXISTS && why != ERROR_ALREADY_EXISTS) || attempt > 1000) {
            ::SetLastError(why);
            FailWithLastError();
        }
    }
}

ReplacementFile::~ReplacementFile() {
    // The handle closes first; the name goes with name_.
    handle_ = FileHandle();
}

void ReplacementFile::KeepAttributes(const FileStatus&) {
    // A new file takes the folder's inherited permissions and the process's ownership, as any new
    // file there does. A read-only file is never replaced (OutputFile refuses it); a hidden or system
    // file stays so.
    const DWORD old = ::GetFileAttributesW(WidePath(target_).c_str());
    constexpr DWORD Kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (old != INVALID_FILE_ATTRIBUTES && (old & Kept) != 0 && name_) {
        ::SetFileAttributesW(WidePath(name_->Path()).c_str(), old & Kept);
    }
}

// The system writes the file out as it chooses; Publish waits for the rest.
void ReplacementFile::Write(std::string_view data) {
    handle_.Write(data);
    written_ += data.size();
    sent_ = written_;
}

void ReplacementFile::Prepare() {
    if (prepared_) {
        return;
    }
    handle_.Sync();
    handle_.Close();
    KeepOld();
    prepared_ = true;
}

// The old file keeps a second name (a hard link) until the end, so that Undo can move it back; a
// volume without hard links (FAT) gives none, and the publish then cannot be undone.
void ReplacementFile::KeepOld() {
    const DWORD attributes = ::GetFileAttributesW(WidePath(target_).c_str());
    hadOld_ = attributes != INVALID_FILE_ATTRIBUTES;
    if (!hadOld_ || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return;
    }
    for (int attempt = 1000;; ++attempt) {
        const std::string name = HiddenName(target_, attempt);
        old_.emplace(name);
        const NamingFile naming;
        if (::CreateHardLinkW(WidePath(name).c_str(), WidePath(target_).c_str(), nullptr)) {
            return;
        }
        const DWORD why = ::GetLastError();
        old_->Keep();
        old_.reset();
        if ((why != ERROR_FILE_EXISTS && why != ERROR_ALREADY_EXISTS) || attempt > 2000) {
            return;
        }
    }
}

void ReplacementFile::Publish() {
    Prepare();
    const NamingFile naming;
    if (!::MoveFileExW(WidePath(name_->Path()).c_str(), WidePath(target_).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        FailWithLastError();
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
        if (::MoveFileExW(WidePath(old_->Path()).c_str(), WidePath(target_).c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            old_->Keep();
            old_.reset();
        }
    } else if (!hadOld_) {
        ::DeleteFileW(WidePath(target_).c_str());
    }
    published_ = false;
}
