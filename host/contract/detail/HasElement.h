// Internals of the contract: the bounds test of direct indexing of the record's vectors by its signed
// indexes (CurBar and DataIndex into the host's bars and streams, a registry slot into the series
// arrays), shared by the host library and the plug-in's runtime.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Whether `index`, not negative, names an element of `items`. The element's address is tested
// against the end's, as integers: that needs no element count, whose division by the element size
// costs more than the test, and an index past the end forms no pointer. The addresses are 64-bit
// numbers on every target: on a 32-bit one an index times the element size can pass 2^32, and
// wrapped around it would pass the test.
template <class T>
bool HasIndex(const std::vector<T>& items, std::uint32_t index) {
    const auto first = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(items.data()));
    const auto end =
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(items.data() + items.size()));
    return first + std::uint64_t{index} * sizeof(T) < end;
}

// Whether `index` names an element of `items`; a negative index (a slot's NoSlot among them) names
// none.
template <class T>
bool HasElement(const std::vector<T>& items, std::int32_t index) {
    return index >= 0 && HasIndex(items, static_cast<std::uint32_t>(index));
}
