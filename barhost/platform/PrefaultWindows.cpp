#include "platform/Prefault.h"

// Windows has no advice that backs pages for writing without writing them: the first writes do.
void PrefaultForWriting(void*, std::size_t) noexcept {}
