// Direct indexing of the record's vectors by its signed indexes: CurBar and DataIndex into the host's
// bars and streams, a registry slot into the series arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Whether `index` names an element of `items`. The test compares byte lengths, which needs no
// division by the element size. A negative index (a slot's NoSlot among them) converts to a size_t,
// and its length to one, within 2^31 elements below 2^64: beyond any vector's, so the one unsigned
// test rejects it too.
template <class T>
bool HasElement(const std::vector<T>& items, std::int32_t index) {
    return static_cast<std::size_t>(index) * sizeof(T) < items.size() * sizeof(T);
}
