// Base64 (RFC 4648, with padding) of bytes given in pieces, for data that goes into a text document.
#pragma once

#include <cstddef>

namespace chart {

// Writes the encoding of every byte added from out on, EncodedSize(total bytes) characters in all;
// Finish writes the last partial group.
class Base64Writer {
public:
    explicit Base64Writer(char* out) : out_(out) {}

    void Add(const void* bytes, std::size_t size);
    // Returns the end of the text.
    char* Finish();

    // The text that size bytes take.
    static constexpr std::size_t EncodedSize(std::size_t size) { return (size + 2) / 3 * 4; }

private:
    char* out_;
    unsigned char held_[3] = {};  // bytes of a group not yet complete
    std::size_t heldCount_ = 0;
};

}  // namespace chart
