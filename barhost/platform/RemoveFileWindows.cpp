#include "platform/RemoveFile.h"
#include "platform/Windows.h"

void RemoveFileNow(const char* path) noexcept {
    try {
        ::DeleteFileW(WidePath(path).c_str());
    } catch (...) {
        // No memory for the wide name: the file stays.
    }
}
