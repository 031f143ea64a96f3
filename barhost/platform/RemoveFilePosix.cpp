/*
 * Unlinks the path with one system call and drops its result.
 */
#include "platform/RemoveFile.h"

#include <unistd.h>

void RemoveFileNow(const char* path) noexcept { ::unlink(path); }
