/*
 * Reads inputs and writes outputs, turning system errors into messages that name the path as the
 * user gave it. An OutputFile settles in its constructor how it will write: through a
 * ReplacementFile moved into place at commit, or through direct_, to a stream or into the existing
 * file. Write, Prepare, Commit and Undo then follow that choice. CommitTogether prepares all
 * outputs before it commits the first, and undoes the earlier ones when a later one fails.
 */
#include "src/FileIo.h"

#include "platform/FileSystem.h"
#include "platform/Signals.h"
#include "platform/StdoutTrap.h"
#include "src/Reporter.h"

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace {

std::runtime_error FileError(const std::string& doing, const std::string& path, const std::exception& error) {
    return std::runtime_error(doing + " " + path + ": " + error.what());
}

// The code's message alone, without the context that what() may put in front of it.
std::string Reason(const std::system_error& error) { return error.code().message(); }

// Where path leads through symbolic links, hop by hop, so that the file at the end is replaced and
// the links stay. A hop that names a standard stream ends the walk there.
std::string FollowLinks(std::string path, const std::string& given) {
    // The limit ends a cycle of links, which would otherwise be followed forever.
    for (int hop = 0; hop < 40; ++hop) {
        if (StandardStreamAlias(path)) {
            return path;
        }
        const std::optional<std::string> text = SymbolicLinkText(path);
        if (!text) {
            return path;
        }
        const std::filesystem::path next = PathOf(*text);
        // A relative link counts from the folder that holds the link, not from the working
        // directory: out/latest.csv pointing to ../data/a.csv leads to out/../data/a.csv.
        path = next.is_absolute() ? TextOf(next) : TextOf(PathOf(path).parent_path() / next);
    }
    throw std::runtime_error("cannot write " + Reporter::Shown(given) + ": too many symbolic links");
}

// True when permissions or a read-only file system forbid the new file. Other errors, such as a
// full disk, give false. The category is checked first because the same number can mean something
// else in another category.
bool FolderRefused(const std::system_error& error) {
    const int code = error.code().value();
    return error.code().category() == std::generic_category() &&
           (code == EACCES || code == EPERM || code == EROFS);
}

}  // namespace

InputFile::InputFile(const std::string& path)
    : name_(path == "-" ? "standard input" : Reporter::Shown(path)) {
    if (path == "-") {
        if (StandardStreamClosed(0)) {
            throw std::runtime_error("cannot read standard input: it is closed");
        }
        handle_ = FileHandle::Standard(0);
        return;
    }
    try {
        handle_ = FileHandle::OpenForReading(path);
    } catch (const std::system_error& error) {
        throw std::runtime_error("cannot open " + name_ + ": " + Reason(error));
    }
    // Asked of the open handle rather than the path, so the answer describes the very file that
    // will be read.
    const FileStatus status = handle_.Status();
    if (status.Kind == FileKind::Directory) {
        throw std::runtime_error("cannot read " + name_ + ": it is a folder");
    }
    // Other kinds, such as pipes, have no size known in advance, so regular_ and sizeHint_ are
    // left as they were.
    if (status.Kind == FileKind::Regular) {
        regular_ = true;
        sizeHint_ = static_cast<std::size_t>(status.Size);
    }
}

std::size_t InputFile::ReadSome(std::span<char> buffer) {
    try {
        return handle_.ReadSome(buffer);
    } catch (const std::system_error& error) {
        throw std::runtime_error("cannot read " + name_ + ": " + Reason(error));
    }
}

// Repeats short reads until the buffer is full, so a result below the buffer's size means the
// input ended. For 10 bytes, reads of 6 and then 4 return 10; reads of 6 and then 0 return 6.
std::size_t InputFile::Read(std::span<char> buffer) {
    std::size_t used = 0;
    while (used < buffer.size()) {
        const std::size_t got = ReadSome(buffer.subspan(used));
        if (got == 0) {
            break;
        }
        used += got;
    }
    return used;
}

// Fills the buffer as Read does, but from a given offset, which moves on by the bytes already
// read.
std::size_t InputFile::ReadAt(std::uint64_t offset, std::span<char> buffer) {
    std::size_t used = 0;
    try {
        while (used < buffer.size()) {
            const std::size_t got = handle_.ReadSomeAt(offset + used, buffer.subspan(used));
            if (got == 0) {
                break;
            }
            used += got;
        }
    } catch (const std::system_error& error) {
        throw std::runtime_error("cannot read " + name_ + ": " + Reason(error));
    }
    return used;
}

// Gives nothing for a missing file or a standard input that is closed or cannot be queried. Here
// "-" means standard input, while for an OutputFile it means standard output.
std::optional<FileId> IdentityOf(const std::string& path) {
    if (path == "-") {
        if (StandardStreamClosed(0)) {
            return std::nullopt;
        }
        try {
            return FileHandle::Standard(0).Status().Id;
        } catch (const std::system_error&) {
            return std::nullopt;
        }
    }
    const FileStatus status = StatusOfPath(path);
    if (status.Kind == FileKind::Missing) {
        return std::nullopt;
    }
    return status.Id;
}

// Tries the targets in a fixed order: standard stream, folder, read-only file, special file, live
// file, hard-linked file, and last a replacement. In Replacement mode a target that cannot be
// swapped as a whole makes the constructor return early, with neither replacement_ nor direct_ set
// and nothing opened.
OutputFile::OutputFile(const std::string& path, OutputMode mode)
    : given_(path == "-" ? "standard output" : Reporter::Shown(path)) {
    const std::string target = path == "-" ? path : FollowLinks(path, path);
    const bool replacementOnly = mode == OutputMode::Replacement;
    if (path == "-" || StandardStreamAlias(target)) {
        if (replacementOnly) {
            return;
        }
        const int stream = path == "-" ? 1 : *StandardStreamAlias(target);
        if (StandardStreamClosed(stream)) {
            throw std::runtime_error("cannot write " + given_ + ": it is closed");
        }
        direct_ = FileHandle::Standard(ValuesDescriptor(stream));
        stream_ = true;
        return;
    }
    const FileStatus existing = StatusOfPath(target);
    if (existing.Kind == FileKind::Directory) {
        throw std::runtime_error("cannot write " + given_ + ": it is a folder");
    }
    // As the shell's > refuses it, and on every system alike (Windows would let the file be
    // replaced, and the attribute go with it): the user marked it so as to keep it.
    if (existing.Kind == FileKind::Regular && IsReadOnly(target)) {
        throw std::runtime_error("cannot write " + given_ + ": " +
                                 (OnReadOnlyFileSystem(target) ? "the file system is mounted read-only"
                                                               : "the file is read-only") +
                                 "; it is left as it is");
    }
    try {
        if (replacementOnly && (existing.Kind == FileKind::Other || existing.Links > 1)) {
            return;
        }
        // A device or pipe cannot be replaced or cut to length, so it is written as a stream and
        // inPlace_ stays unset, which keeps Truncate and Sync away from it.
        if (existing.Kind == FileKind::Other) {
            direct_ = FileHandle::OpenForWriting(target, false);
            stream_ = true;
            return;
        }
        if (mode == OutputMode::Live) {
            direct_ = FileHandle::OpenForWriting(target, true);
            inPlace_ = true;
            return;
        }
        // Moving a new file into place would give this name new content while the other links kept
        // the old.
        if (existing.Kind == FileKind::Regular && existing.Links > 1) {
            direct_ = FileHandle::OpenForWriting(target, false);
            inPlace_ = true;
            note_ = path + " has " + std::to_string(existing.Links) +
                    " hard links: written in place, so that every link sees the new values; this write is "
                    "not all-or-nothing";
            return;
        }
        try {
            replacement_ = std::make_unique<ReplacementFile>(target);
        } catch (const std::system_error& error) {
            // Writing in place needs an existing regular file and a folder that refuses new ones.
            // Anything else is rethrown to the outer handler, which reports it as "cannot create".
            if (existing.Kind != FileKind::Regular || !FolderRefused(error)) {
                throw;
            }
            if (replacementOnly) {
                return;
            }
            direct_ = FileHandle::OpenForWriting(target, false);
            inPlace_ = true;
            note_ = "no new file may be made beside " + given_ + " (" + Reason(error) +
                    "): written in place, so this write is not all-or-nothing";
            return;
        }
        if (existing.Kind == FileKind::Regular) {
            replacement_->KeepAttributes(existing);
        }
    } catch (const std::system_error& error) {
        throw std::runtime_error("cannot create " + given_ + ": " + Reason(error));
    }
}

OutputFile::~OutputFile() = default;

// Does not return: it throws a runtime_error in either case, with the short reason when the error
// is a system_error.
void OutputFile::Fail(const std::string& doing, const std::exception& error) const {
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        throw std::runtime_error(doing + " " + given_ + ": " + Reason(*system));
    }
    throw FileError(doing, given_, error);
}

void OutputFile::Write(std::string_view data) {
    try {
        WriteSome(data);
    } catch (const std::system_error& error) {
        // A reader that left gets its own exception type, so that callers can tell it from a
        // failed write.
        if (error.code() == std::errc::broken_pipe) {
            throw ReaderGone("the reader of " + given_ + " went away");
        }
        Fail("cannot write", error);
    }
}

void OutputFile::WriteSome(std::string_view data) {
    if (replacement_) {
        replacement_->Write(data);
        return;
    }
    // The old content is cut at the first write, not on opening, so a run that fails before then
    // leaves the file as it was. The flag keeps later pieces from erasing earlier ones.
    if (inPlace_ && !truncated_) {
        direct_.Truncate(0);
        truncated_ = true;
    }
    direct_.Write(data);
}

void OutputFile::Commit() {
    try {
        if (replacement_) {
            replacement_->Publish();
            return;
        }
        if (inPlace_) {
            // Without any Write the old content is still there. An empty output must empty the
            // file too, so a 500-byte file ends at 0 bytes.
            if (!truncated_) {
                direct_.Truncate(0);
            }
            direct_.Sync();
        }
        direct_.Close();
    } catch (const std::exception& error) {
        Fail("cannot write", error);
    }
}

// Does the part of publishing that can fail early; a direct output has nothing to prepare.
void OutputFile::Prepare() {
    if (!replacement_) {
        return;
    }
    try {
        replacement_->Prepare();
    } catch (const std::exception& error) {
        Fail("cannot write", error);
    }
}

void OutputFile::Undo() noexcept {
    if (replacement_) {
        replacement_->Undo();
    }
}

void CommitTogether(std::span<OutputFile* const> outputs) {
    // Held until the function returns or throws, so it spans the preparing, the commits and any
    // undoing.
    const auto hold = HoldOffStop();
    // Whatever can fail before a file is moved into place fails for all of them first; a move that
    // fails still puts back the files moved before it.
    for (OutputFile* output : outputs) {
        output->Prepare();
    }
    // With values and chart both as replacements, a chart that fails at i = 1 has the values
    // undone and named in the message. A failure at i = 0 has nothing before it, so kept is empty
    // and the original exception goes on unchanged.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        try {
            outputs[i]->Commit();
        } catch (const std::exception& error) {
            std::string kept;
            for (std::size_t j = 0; j < i; ++j) {
                outputs[j]->Undo();
                kept += (kept.empty() ? "" : " and ") + outputs[j]->Path();
            }
            if (kept.empty()) {
                throw;
            }
            throw std::runtime_error(std::string(error.what()) + "; so " + kept +
                                     " was not replaced either and is as it was");
        }
    }
}

// A single output takes the same route as several, and so gets the same preparation and the same
// hold.
void WriteOutput(const std::string& path, std::string_view data) {
    OutputFile file(path);
    file.Write(data);
    OutputFile* const outputs[] = {&file};
    CommitTogether(outputs);
}
