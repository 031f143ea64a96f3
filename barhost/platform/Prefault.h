// Memory made ready to be written before it is: the system backs a page at its first write, which
// for hundreds of megabytes costs a thread that then writes them a good part of its time.
#pragma once

#include <cstddef>

// Backs the pages of [start, start + bytes) with memory now, without changing what they hold (so
// another thread may write them meanwhile); where the system cannot, nothing happens.
void PrefaultForWriting(void* start, std::size_t bytes) noexcept;
