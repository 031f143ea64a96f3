// Tests on the series registry's entries that construction makes on every bar, written out inline:
// the keys are a few bytes long, shorter than setting up a call of memcmp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Whether two keys hold the same bytes, as operator== tells, without a call of memcmp for the short
// keys that formulas use: up to 16 bytes are compared as two overlapping words of the largest width
// that fits. The lookup before it already walked the tree; this is its last comparison.
inline bool SameKey(const std::string& a, const std::string& b) {
    const std::size_t size = a.size();
    if (size != b.size()) {
        return false;
    }
    const char* x = a.data();
    const char* y = b.data();
    const auto same = [&](auto word) {
        using Word = decltype(word);
        Word head[2];
        Word tail[2];
        std::memcpy(&head[0], x, sizeof(Word));
        std::memcpy(&head[1], y, sizeof(Word));
        std::memcpy(&tail[0], x + size - sizeof(Word), sizeof(Word));
        std::memcpy(&tail[1], y + size - sizeof(Word), sizeof(Word));
        return head[0] == head[1] && tail[0] == tail[1];
    };
    if (size > 16) {
        return a == b;
    }
    if (size >= 8) {
        return same(std::uint64_t{});
    }
    if (size >= 4) {
        return same(std::uint32_t{});
    }
    if (size >= 2) {
        return same(std::uint16_t{});
    }
    return size == 0 || x[0] == y[0];
}

// Whether the registry holds an array for slot. The test compares byte lengths, which needs no
// division by the element size. A negative slot (NoSlot among them) converts to a size, and to a
// length, beyond any registry's, so the one unsigned test rejects it too.
inline bool HasArray(const std::vector<std::vector<double>>& data, std::int16_t slot) {
    constexpr std::size_t width = sizeof(std::vector<double>);
    return static_cast<std::size_t>(slot) * width < data.size() * width;
}
