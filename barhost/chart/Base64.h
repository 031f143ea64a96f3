// Base64 (RFC 4648, with padding) of bytes given in pieces, for data that goes into a text document.
#pragma once

#include <cstddef>
#include <string>

namespace chart {

// Appends the encoding of every byte added to out; Finish writes the last partial group.
class Base64Writer {
public:
    explicit Base64Writer(std::string& out) : out_(out) {}
    Base64Writer(const Base64Writer&) = delete;
    Base64Writer& operator=(const Base64Writer&) = delete;

    void Add(const void* bytes, std::size_t size);
    void Finish();

    // The text that size bytes take.
    static std::size_t EncodedSize(std::size_t size) { return (size + 2) / 3 * 4; }

private:
    std::string& out_;
    unsigned char held_[2] = {};  // bytes of a group not yet complete
    std::size_t heldCount_ = 0;
};

}  // namespace chart
