// Removes a file by name, ignoring failure. Async-signal-safe on POSIX (unlink); on Windows called
// from a console control or exception handler, where any system call may be made.
#pragma once

void RemoveFileNow(const char* path) noexcept;
