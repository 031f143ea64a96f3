// An open file of the operating system, closed when the handle goes. Every failure throws
// std::system_error with the system's reason; the caller adds which file it was.
#pragma once

#include "platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class FileHandle {
public:
    FileHandle() = default;
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;

    // Standard input (0), output (1) or error (2); never closed by the handle.
    static FileHandle Standard(int stream);
    static FileHandle OpenForReading(const std::string& path);
    // An existing file or device written where it is; create makes a missing file (its mode as the
    // process's file mode creation mask allows). Nothing is truncated.
    static FileHandle OpenForWriting(const std::string& path, bool create);

    bool IsOpen() const { return fd_ >= 0; }
    // What one read gives: at least one byte, or 0 at the end.
    std::size_t ReadSome(std::span<char> buffer);
    // What one read at offset gives (a regular file), at least one byte, or 0 at the end. Several
    // threads may read one file this way at once (but not mixed with ReadSome: the position may move).
    std::size_t ReadSomeAt(std::uint64_t offset, std::span<char> buffer);
    void Write(std::string_view data);
    FileStatus Status() const;
    // For a pipe read as it fills: room for more than the system's default, so that a fast writer
    // hands over its data in fewer, larger reads. Nothing where that cannot be set.
    void WidenPipe();
    void Truncate(std::uint64_t size);
    void Rewind();
    void Sync();
    // Closes now and says whether the last writes failed; a later close is a no-op.
    void Close();
    // Descriptor for the platform layer's own waiting.
    int Native() const { return fd_; }

private:
    FileHandle(int fd, bool owned) : fd_(fd), owned_(owned) {}
    friend class ReplacementFile;
    // Lets the descriptor go, closing it when owned; false when the close reported that the last
    // writes failed (errno says why). Written once for every system, on CloseDescriptor.
    bool Release() noexcept;
    // The system's close (FileHandlePosix.cpp, FileHandleWindows.cpp); false as for Release.
    static bool CloseDescriptor(int fd) noexcept;

    int fd_ = -1;
    bool owned_ = false;
};
