// The data blocks of the HTML chart: arrays of little-endian values in base64, each in a
// <script type="application/octet-stream"> element that the page's script decodes, encoded in pieces
// on several threads straight into the document's text.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "chart/Base64.h"

namespace chart {

// A data block: n values of Size bytes each, little-endian, that Get writes for a range of values.
struct Block {
    std::string Id;
    std::size_t Size = 8;
    std::size_t Count = 0;
    std::function<void(std::size_t first, std::size_t count, unsigned char* bytes)> Get;

    std::size_t TextSize() const { return Base64Writer::EncodedSize(Count * Size); }
};

template <typename Value, typename Of>
Block MakeBlock(std::string id, std::size_t count, Of of) {
    static_assert(sizeof(Value) <= 8, "values are gathered in pieces of 8-byte room each");
    return Block{std::move(id), sizeof(Value), count,
                 [of](std::size_t first, std::size_t n, unsigned char* bytes) {
                     for (std::size_t i = 0; i < n; ++i, bytes += sizeof(Value)) {
                         const Value value = of(first + i);
                         std::memcpy(bytes, &value, sizeof(Value));
                         if constexpr (std::endian::native == std::endian::big) {
                             std::reverse(bytes, bytes + sizeof(Value));
                         }
                     }
                 }};
}

// Appends the blocks to out, their data encoded on up to `threads` threads at once, to the same text
// on any number of them.
void AppendBlocks(std::string& out, const std::vector<Block>& blocks, unsigned threads);

}  // namespace chart
