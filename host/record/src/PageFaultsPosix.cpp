#include "PageFaults.h"

#include <cerrno>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace {

std::uintptr_t PageSize() noexcept {
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

// Backs the pages without writing them; false only where the system has no such advice (older than
// Linux 5.14). A range not mapped (or not all of it) is left as it is.
bool PopulateForWriting(void* start, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
    const auto first = reinterpret_cast<std::uintptr_t>(start) & ~(PageSize() - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(start) + bytes;
    return ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0 ||
           errno != EINVAL;
#else
    (void)start;
    (void)bytes;
    return false;
#endif
}

}  // namespace

void TakePageFaults(void* start, std::size_t bytes, PageUse use) noexcept {
    if (bytes == 0 || PopulateForWriting(start, bytes) || use == PageUse::Shared) {
        return;
    }
    auto* const at = static_cast<volatile unsigned char*>(start);
    const std::uintptr_t page = PageSize();
    for (std::size_t offset = 0; offset < bytes; offset += page) {
        at[offset] = 0;
    }
}
