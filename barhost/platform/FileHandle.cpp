// What a handle does the same on every system: it owns its descriptor, moves, and closes once.
#include "platform/FileHandle.h"

#include <cerrno>
#include <system_error>
#include <utility>

FileHandle::~FileHandle() { Release(); }

FileHandle::FileHandle(FileHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), owned_(std::exchange(other.owned_, false)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
        owned_ = std::exchange(other.owned_, false);
    }
    return *this;
}

bool FileHandle::Release() noexcept {
    const int fd = std::exchange(fd_, -1);
    return !std::exchange(owned_, false) || fd < 0 || CloseDescriptor(fd);
}

void FileHandle::Close() {
    if (!Release()) {
        throw std::system_error(errno, std::generic_category());
    }
}
