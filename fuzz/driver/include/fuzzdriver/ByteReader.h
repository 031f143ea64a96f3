// Takes values from the front of a fuzz input. An exhausted input gives zeros, so every byte string,
// the empty one included, decodes into some case: the decoder never rejects an input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : Bytes(bytes) {}

    std::uint8_t Byte() { return Position < Bytes.size() ? Bytes[Position++] : 0; }

    std::uint32_t U32() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        }
        return value;
    }

    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }

    double Double() {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) {
            bits |= static_cast<std::uint64_t>(Byte()) << (8 * i);
        }
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    bool Exhausted() const { return Position >= Bytes.size(); }

private:
    std::span<const std::uint8_t> Bytes;
    std::size_t Position = 0;
};
