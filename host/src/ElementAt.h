// Direct indexing of the host's vectors by the record's signed 32-bit indexes (CurBar, DataIndex).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Element `index` of `items`, or null when there is none. The bounds test compares the byte offset
// that addresses the element with the vector's length in bytes, so it needs no division by the
// element size. A negative index converts to a size_t, and its offset to one, within 2^31 elements
// below 2^64: beyond any vector's length, so the one unsigned test rejects it too.
template <class T>
const T* ElementAt(const std::vector<T>& items, std::int32_t index) {
    const auto offset = static_cast<std::size_t>(index) * sizeof(T);
    const auto* first = reinterpret_cast<const unsigned char*>(items.data());
    const auto* last = reinterpret_cast<const unsigned char*>(items.data() + items.size());
    return offset < static_cast<std::size_t>(last - first)
               ? reinterpret_cast<const T*>(first + offset)
               : nullptr;
}
