// Reading inputs whole and writing outputs whole or not at all.
#pragma once

#include <string>
#include <string_view>

// The whole content of a file, or of standard input for "-". Throws std::runtime_error naming the
// file and the reason.
std::string ReadWholeInput(const std::string& path);

// Writes all of data to a file descriptor; throws std::system_error on failure.
void WriteAll(int fd, std::string_view data);

// Writes data to standard output for "-", otherwise to path whole or not at all: into a new file in
// the same folder, renamed over path once complete. A path that names something other than a
// regular file (a pipe, /dev/stdout) is written directly. Throws std::runtime_error naming path.
void WriteOutput(const std::string& path, std::string_view data);

// Creates a folder and any missing parents; throws std::runtime_error.
void MakeFolders(const std::string& path);
