// Shared by the POSIX files of the platform layer.
#pragma once

#include "platform/FileSystem.h"

#include <sys/stat.h>

FileStatus StatusFromStat(const struct stat& info);
