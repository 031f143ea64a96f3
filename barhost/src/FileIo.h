// Reading inputs piece by piece and writing outputs whole or not at all.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// A file, or standard input for "-", read from start to end.
class InputFile {
public:
    // Throws std::runtime_error naming the file and the reason.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Fills buffer as far as the input allows; 0 at its end. Throws std::runtime_error.
    std::size_t Read(std::span<char> buffer);
    // The size of a regular file when opened, else 0.
    std::size_t SizeHint() const { return sizeHint_; }

private:
    std::string name_;
    int fd_ = -1;
    std::size_t sizeHint_ = 0;
};

// Standard output for "-"; otherwise a new file beside path, renamed over path by Commit, so that
// path holds the old content or the whole new one and never a part. A path that names something other
// than a regular file (a pipe, /dev/stdout) is written directly. Without Commit the new file is
// removed. Every failure throws std::runtime_error naming path.
class OutputFile {
public:
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(std::string_view data);
    void Commit();

private:
    std::string path_;
    std::string temporary_;   // empty when writing directly
    int fd_ = -1;
};

// All of data to path, as OutputFile does.
void WriteOutput(const std::string& path, std::string_view data);

// Writes all of data to a file descriptor; throws std::system_error on failure.
void WriteAll(int fd, std::string_view data);

// Creates a folder and any missing parents; throws std::runtime_error.
void MakeFolders(const std::string& path);
