// The input of --follow: standard input or a pipe, read to its end, or a named regular file, followed
// as it grows, that notices (as tail -F does) when the file is truncated or replaced by a new one.
#pragma once

#include "src/FileIo.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

class FollowedInput {
public:
    // Throws std::runtime_error naming the input and the reason.
    explicit FollowedInput(const std::string& path);

    // A named regular file: its end is only where it stands now.
    bool Growing() const { return growing_; }
    // What one read gives; 0 at the (present) end. Throws std::runtime_error.
    std::size_t ReadSome(std::span<char> buffer);
    // For waiting until input comes.
    int Native() { return file_->Handle().Native(); }

    enum class Change {
        None,       // as it was: more may come
        Gone,       // no file of that name for now
        Replaced,   // another file has the name: reading goes on at its start
        Truncated,  // shorter than what was read of it: reading goes on at its start
    };
    // At the end of what a growing file holds: what became of it.
    Change Look();

private:
    std::string path_;
    std::optional<InputFile> file_;
    bool growing_ = false;
    FileId id_;
    std::uint64_t offset_ = 0;  // bytes read from the start of the present file
};
