// Shared by the Windows files of the platform layer: UTF-8 paths through the wide API, and the
// system's error codes as the errno values that the rest of barhost reads (as on POSIX).
#pragma once

#include "platform/FileSystem.h"

#include <string>
#include <string_view>

#include <windows.h>

// UTF-8 to UTF-16 and back; ill-formed input is replaced, not refused, since the text only names.
std::wstring WidePath(std::string_view utf8);
std::string Utf8Text(std::wstring_view wide);

// The errno value of a system error code, where one fits (ENOENT, EACCES, EEXIST, ...).
int ErrnoOf(DWORD code);

// Throws std::system_error for the thread's last system error, in the generic category when an
// errno value fits and in the system category otherwise.
[[noreturn]] void FailWithLastError();

// The operating-system handle of a C run-time descriptor.
HANDLE NativeHandle(int fd);

// What the system says of an open file: Other for a console, a pipe or a device.
FileStatus StatusOfHandle(HANDLE handle);
