// Memory made ready to be written before it is: the system backs a page at its first write, which for
// hundreds of megabytes costs the thread that writes them a good part of its time, and at a live bar a
// stall of its own.
#pragma once

#include <cstddef>

enum class PageUse {
    // Other threads may be writing the memory meanwhile, and what it holds must stay: the pages are
    // backed without being written, where the system can do that (Linux 5.14 and later); elsewhere
    // nothing happens, and the first writes take the faults as before.
    Shared,
    // The memory holds nothing yet and nobody else uses it (room beyond a container's size, storage
    // not yet constructed): where the system cannot back pages without writing them, a zero is
    // written into each page.
    Unused,
};

// Takes the first-touch page faults of [start, start + bytes) now. Pages already backed are left as
// they are; memory no longer mapped (a pointer gone stale) makes no fault and changes nothing.
void TakePageFaults(void* start, std::size_t bytes, PageUse use) noexcept;
