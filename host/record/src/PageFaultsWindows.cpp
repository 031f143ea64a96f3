#include "PageFaults.h"

// Windows backs a committed page at its first write and has no advice that backs it without one:
// shared memory is left to its writers, unused memory gets a zero in each page.
void TakePageFaults(void* start, std::size_t bytes, PageUse use) noexcept {
    if (use == PageUse::Shared) {
        return;
    }
    constexpr std::size_t page = 4096;
    auto* const at = static_cast<volatile unsigned char*>(start);
    for (std::size_t offset = 0; offset < bytes; offset += page) {
        at[offset] = 0;
    }
}
