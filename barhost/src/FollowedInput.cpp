/*
 * Reads an input piece by piece and counts the bytes taken, so that a look at the path and the
 * open file can tell when reading must start over.
 */
#include "src/FollowedInput.h"

#include <exception>

FollowedInput::FollowedInput(const std::string& path) : path_(path) {
    file_.emplace(path);
    growing_ = path != "-" && file_->IsRegularFile();
    if (growing_) {
        id_ = file_->Handle().Status().Id;
    } else {
        // A fast writer hands over its data in fewer, larger pieces.
        file_->Handle().WidenPipe();
    }
}

std::size_t FollowedInput::ReadSome(std::span<char> buffer) {
    const std::size_t got = file_->ReadSome(buffer);
    offset_ += got;
    return got;
}

FollowedInput::Change FollowedInput::Look() {
    const FileStatus now = StatusOfPath(path_);
    if (now.Kind == FileKind::Missing) {
        return Change::Gone;
    }
    if (now.Id != id_) {
        try {
            // Opened before the old file is let go: if this throws, file_, id_ and offset_ still
            // describe the old one.
            InputFile replacement(path_);
            file_.reset();
            file_.emplace(std::move(replacement));
        } catch (const std::exception&) {
            return Change::Gone;  // not readable yet: looked at again at the next poll
        }
        id_ = now.Id;
        offset_ = 0;
        return Change::Replaced;
    }
    // After 500 bytes read, a size of 300 is a truncation; 500 or more is no change.
    if (file_->Handle().Status().Size < offset_) {
        file_->Handle().Rewind();
        offset_ = 0;
        return Change::Truncated;
    }
    return Change::None;
}
