// Reading inputs and writing outputs, with the rules that keep a user's files whole: an output
// replaces its file all at once where it can, keeps the file's links, mode and owner, writes devices
// and pipes directly, and says when a write cannot be all-or-nothing.
#pragma once

#include "platform/FileHandle.h"
#include "platform/ReplacementFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

// A file, or standard input for "-", read from start to end.
class InputFile {
public:
    // Throws std::runtime_error naming the file and the reason.
    explicit InputFile(const std::string& path);

    // Fills buffer as far as the input allows; 0 at its end. Throws std::runtime_error.
    std::size_t Read(std::span<char> buffer);
    // What one read gives, at least a byte unless at the end. Throws std::runtime_error.
    std::size_t ReadSome(std::span<char> buffer);
    // Fills buffer from offset on as far as a regular file allows; 0 at its end. Several threads
    // may call it at once. Throws std::runtime_error.
    std::size_t ReadAt(std::uint64_t offset, std::span<char> buffer);
    // The size of a regular file when opened, else 0.
    std::size_t SizeHint() const { return sizeHint_; }
    // A named regular file, which may grow while it is read.
    bool IsRegularFile() const { return regular_; }
    FileHandle& Handle() { return handle_; }

private:
    std::string name_;
    FileHandle handle_;
    std::size_t sizeHint_ = 0;
    bool regular_ = false;
};

// The file an input or output path names (through links), to tell when two paths are one file;
// "-" is standard input. Nothing when there is no such file yet.
std::optional<FileId> IdentityOf(const std::string& path);

// An output, written by Write and finished by Commit. By what the path names:
// - "-", or another name of standard output or error ("/dev/stdout"): that stream;
// - a device, a pipe or a socket: written directly, never renamed over;
// - a regular file, or none yet: a new file in its folder (where symbolic links lead: the links
//   stay), moved over it by Commit, with the old file's mode, owner and group;
// - a file with other hard links, or one in a folder that may not be written: written in place, and
//   Note says that this write is not all-or-nothing;
// - a read-only file (IsReadOnly): refused, and left as it is.
// Without Commit nothing of a new file remains. Every failure throws std::runtime_error naming the
// path as given.
//
// Live (for --follow): the file is written where it is, as the rows come, from empty: its links,
// mode and owner stay; a missing file is made.
// Replacement: as Whole where that makes a new file; for any other path nothing is opened (and
// AllOrNothing() is false), so that it can be opened early, before it is known that anything will be
// written, without touching what the path names.
enum class OutputMode { Whole, Live, Replacement };

class OutputFile {
public:
    explicit OutputFile(const std::string& path, OutputMode mode = OutputMode::Whole);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Throws ReaderGone when a pipe's reader went away.
    void Write(std::string_view data);
    // What can fail before a new file is moved into place (CommitTogether).
    void Prepare();
    void Commit();
    // After Commit: the old file back in place, where a new file replaced it.
    void Undo() noexcept;
    // For stderr before the write, when there is something to say.
    const std::string& Note() const { return note_; }
    const std::string& Path() const { return given_; }
    // Standard output or error, or another stream that is not a file of its own.
    bool IsStream() const { return stream_; }
    // A new file that only Commit moves over the path: until then, whatever was written is seen by
    // nobody, and it is removed if the run ends otherwise.
    bool AllOrNothing() const { return replacement_ != nullptr; }

private:
    void WriteSome(std::string_view data);
    void Fail(const std::string& doing, const std::exception& error) const;

    std::string given_;
    std::string note_;
    std::unique_ptr<ReplacementFile> replacement_;
    FileHandle direct_;
    bool inPlace_ = false;
    bool truncated_ = false;
    bool stream_ = false;
};

// Thrown by OutputFile::Write when the reader of a pipe (standard output piped into head, say) went
// away: nothing is wrong with barhost's work, and nobody reads more of it.
class ReaderGone : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Commits the outputs of one input, in order, so that a stop signal ends the run before or after
// them and never between, and all of them or none: when one cannot be moved into place, those moved
// before it are put back, and the error says so.
void CommitTogether(std::span<OutputFile* const> outputs);

// All of data to path, as OutputFile does.
void WriteOutput(const std::string& path, std::string_view data);
