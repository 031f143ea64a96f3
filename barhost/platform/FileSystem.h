// What barhost asks of the file system about a path or an open file, apart from the operating
// system's calls (FileSystemPosix.cpp; a Windows counterpart sits beside it).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// Names one file however many paths and links lead to it.
struct FileId {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

enum class FileKind { Missing, Regular, Directory, Other };

struct FileStatus {
    FileKind Kind = FileKind::Missing;
    FileId Id;
    std::uint32_t Mode = 0;  // permission bits
    std::uint32_t Owner = 0;
    std::uint32_t Group = 0;
    std::uint64_t Links = 0;  // hard links to the file
    std::uint64_t Size = 0;
};

// A path given as UTF-8 text, and the UTF-8 text of a path: on Windows std::filesystem would read and
// write narrow strings in the ANSI code page.
std::filesystem::path PathOf(const std::string& text);
std::string TextOf(const std::filesystem::path& path);

// The file a path leads to, through symbolic links; Kind is Missing when there is none.
FileStatus StatusOfPath(const std::string& path);

// The text of a symbolic link, or nothing when path is not one.
std::optional<std::string> SymbolicLinkText(const std::string& path);

// Whether the regular file at path is read-only to this process, as the shell's > finds it: the
// system would not let it be opened for writing, or it is marked read-only (on POSIX no write
// permission for anyone, which holds for a privileged process too; on Windows the read-only
// attribute). barhost neither replaces nor writes such a file.
bool IsReadOnly(const std::string& path);
// Whether the file system (the volume) that holds path is mounted read-only.
bool OnReadOnlyFileSystem(const std::string& path);

// The standard stream (1 or 2) that a path is another name for ("/dev/stdout", "/proc/self/fd/1"),
// to be written through its descriptor rather than opened again.
std::optional<int> StandardStreamAlias(const std::string& path);

// Whether standard input (0), output (1) or error (2) was closed when barhost started (as under cron
// or a service manager that gives none).
bool StandardStreamClosed(int stream);

// Creates a folder and any missing parents; throws std::runtime_error naming path.
void MakeFolders(const std::string& path);
