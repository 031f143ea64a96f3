#include "chart/Base64.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace chart {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12 bits: a group of three bytes is two lookups.
struct PairTable {
    std::array<char, 2 * 4096> Chars{};
    constexpr PairTable() {
        for (std::size_t v = 0; v < 4096; ++v) {
            Chars[2 * v] = Alphabet[v >> 6];
            Chars[2 * v + 1] = Alphabet[v & 63];
        }
    }
};
constexpr PairTable Pairs;

// Encodes whole groups of three bytes: count is a multiple of 3; returns the end of the text.
char* EncodeGroups(const unsigned char* in, std::size_t count, char* out) {
    for (std::size_t i = 0; i < count; i += 3, out += 4) {
        const unsigned v = unsigned{in[i]} << 16 | unsigned{in[i + 1]} << 8 | unsigned{in[i + 2]};
        std::memcpy(out, &Pairs.Chars[2 * (v >> 12)], 2);
        std::memcpy(out + 2, &Pairs.Chars[2 * (v & 0xFFF)], 2);
    }
    return out;
}

}  // namespace

void Base64Writer::Add(const void* bytes, std::size_t size) {
    auto in = static_cast<const unsigned char*>(bytes);
    if (heldCount_ > 0) {
        // The group begun by an earlier piece, completed first (held_ keeps fewer than 3 bytes).
        const std::size_t take = std::min(size, sizeof held_ - heldCount_);
        std::memcpy(held_ + heldCount_, in, take);
        heldCount_ += take;
        in += take;
        size -= take;
        if (heldCount_ < sizeof held_) {
            return;
        }
        out_ = EncodeGroups(held_, 3, out_);
        heldCount_ = 0;
    }
    const std::size_t whole = size / 3 * 3;
    out_ = EncodeGroups(in, whole, out_);
    heldCount_ = size - whole;
    std::memcpy(held_, in + whole, heldCount_);
}

char* Base64Writer::Finish() {
    if (heldCount_ > 0) {
        const unsigned v = unsigned{held_[0]} << 16 | (heldCount_ == 2 ? unsigned{held_[1]} << 8 : 0u);
        *out_++ = Alphabet[v >> 18];
        *out_++ = Alphabet[(v >> 12) & 63];
        *out_++ = heldCount_ == 2 ? Alphabet[(v >> 6) & 63] : '=';
        *out_++ = '=';
        heldCount_ = 0;
    }
    return out_;
}

}  // namespace chart
