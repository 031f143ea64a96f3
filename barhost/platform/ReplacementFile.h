// A new file made in the folder of a target and moved over it in one step, so that the target holds
// the old content or the whole new one and never a part. Where the file system allows, the new file
// has no name until it is published and cannot outlive the process; otherwise its hidden name is
// registered with TemporaryNames, so that a signal that ends the process removes it.
#pragma once

#include "platform/FileHandle.h"
#include "platform/TemporaryNames.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class ReplacementFile {
public:
    // Throws std::system_error when the folder allows no new file.
    explicit ReplacementFile(const std::string& target);
    // Without Publish the new file goes.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Appends data to the new file. Where the system allows, what is written goes to the disk as it
    // comes, so that Publish has little left to wait for.
    void Write(std::string_view data);
    // Gives the new file the mode of the one it replaces, and its owner and group as far as the
    // process may set them.
    void KeepAttributes(const FileStatus& old);
    // Synced to the disk and closed under its hidden name, and the file at the target, if any,
    // given a second hidden name, so that a publish can be undone. What can fail before the move
    // fails here. Throws std::system_error.
    void Prepare();
    // Moved over the target (prepared first where Prepare was not called). Throws std::system_error.
    void Publish();
    // After Publish: the target as it was (the old file back under its name, or no file), as far as
    // the system lets it; for outputs published together, one of which failed.
    void Undo() noexcept;

private:
    void KeepOld();

    std::string target_;
    FileHandle handle_;
    std::optional<TemporaryName> name_;  // none while the file is unnamed
    std::optional<TemporaryName> old_;   // the old file's second name, from Prepare to the end
    bool hadOld_ = false;                // a file was at the target at Prepare
    bool prepared_ = false;
    bool published_ = false;
    std::uint64_t written_ = 0;
    std::uint64_t sent_ = 0;  // bytes handed to the disk before Publish
};
