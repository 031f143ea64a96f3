#include "Base64.h"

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

// Encodes whole groups of three bytes: count is a multiple of 3; writes count / 3 * 4 characters.
void EncodeGroups(const unsigned char* in, std::size_t count, char* out) {
    for (std::size_t i = 0; i < count; i += 3, out += 4) {
        const unsigned v = unsigned{in[i]} << 16 | unsigned{in[i + 1]} << 8 | unsigned{in[i + 2]};
        std::memcpy(out, &Pairs.Chars[2 * (v >> 12)], 2);
        std::memcpy(out + 2, &Pairs.Chars[2 * (v & 0xFFF)], 2);
    }
}

}  // namespace

void Base64Writer::Add(const void* bytes, std::size_t size) {
    auto in = static_cast<const unsigned char*>(bytes);
    while (heldCount_ > 0 && heldCount_ < 3 && size > 0) {
        if (heldCount_ == 2) {
            const unsigned char group[3] = {held_[0], held_[1], *in};
            char text[4];
            EncodeGroups(group, 3, text);
            out_.append(text, 4);
            heldCount_ = 0;
        } else {
            held_[heldCount_++] = *in;
        }
        ++in;
        --size;
    }
    const std::size_t whole = size / 3 * 3;
    const std::size_t at = out_.size();
    out_.resize(at + whole / 3 * 4);
    EncodeGroups(in, whole, out_.data() + at);
    for (std::size_t i = whole; i < size; ++i) {
        held_[heldCount_++] = in[i];
    }
}

void Base64Writer::Finish() {
    if (heldCount_ == 0) {
        return;
    }
    const unsigned v = unsigned{held_[0]} << 16 | (heldCount_ == 2 ? unsigned{held_[1]} << 8 : 0u);
    out_ += Alphabet[v >> 18];
    out_ += Alphabet[(v >> 12) & 63];
    out_ += heldCount_ == 2 ? Alphabet[(v >> 6) & 63] : '=';
    out_ += '=';
    heldCount_ = 0;
}

}  // namespace chart
