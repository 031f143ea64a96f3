// Internals of the contract: the series registry's comparator and the equality of two keys or plot
// names, both written out inline, a word of up to eight bytes at a time. A plug-in looks up each of
// its series on every bar and a host finds its plot on every bar; through the standard comparison
// every node of the walk costs a call of the C library's memcmp for keys of a few bytes.
//
// CSeriesKeyLess orders exactly as std::less<std::string> does (the rule in SeriesIndex.h); it is
// transparent, so a lookup by std::string_view needs no string.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

struct CSeriesKeyLess {
    using is_transparent = void;

    [[gnu::always_inline]] bool operator()(std::string_view a, std::string_view b) const noexcept {
        const std::size_t common = std::min(a.size(), b.size());
        const auto* x = reinterpret_cast<const unsigned char*>(a.data());
        const auto* y = reinterpret_cast<const unsigned char*>(b.data());
        if (common >= 8) {
            // Whole words, then the last eight bytes, which may overlap bytes already found equal.
            for (std::size_t at = 0; at + 8 < common; at += 8) {
                const std::uint64_t p = Word8(x + at);
                const std::uint64_t q = Word8(y + at);
                if (p != q) {
                    return WordLess(p, q);
                }
            }
            const std::uint64_t p = Word8(x + common - 8);
            const std::uint64_t q = Word8(y + common - 8);
            if (p != q) {
                return WordLess(p, q);
            }
        } else if (common >= 4) {
            // The first four bytes and the last four, overlapping for fewer than eight.
            const std::uint64_t p = Words4(x, x + common - 4);
            const std::uint64_t q = Words4(y, y + common - 4);
            if (p != q) {
                return WordLess(p, q);
            }
        } else if (common > 0) {
            // Bytes 0, common / 2 and common - 1: each byte of one to three, in order.
            const std::uint32_t p =
                std::uint32_t{x[0]} << 16 | std::uint32_t{x[common / 2]} << 8 | x[common - 1];
            const std::uint32_t q =
                std::uint32_t{y[0]} << 16 | std::uint32_t{y[common / 2]} << 8 | y[common - 1];
            if (p != q) {
                return p < q;
            }
        }
        return a.size() < b.size();
    }

private:
#if defined(__wasm__)
    // WebAssembly has no byte swap: a swapped word costs some twenty shifts and masks there. Words
    // are loaded as they lie in memory (little-endian), and two that differ are ordered by their
    // first differing byte in memory, the lowest differing byte of the number: the same order.
    static std::uint64_t Word8(const unsigned char* p) noexcept {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        return word;
    }

    // The four bytes at first, then the four at last, in memory order.
    static std::uint64_t Words4(const unsigned char* first, const unsigned char* last) noexcept {
        std::uint32_t low;
        std::uint32_t high;
        std::memcpy(&low, first, sizeof low);
        std::memcpy(&high, last, sizeof high);
        return std::uint64_t{high} << 32 | low;
    }

    // p before q, for words that differ.
    static bool WordLess(std::uint64_t p, std::uint64_t q) noexcept {
        const int shift = __builtin_ctzll(p ^ q) & ~7;
        return (p >> shift & 0xff) < (q >> shift & 0xff);
    }
#else
    // Bytes as a big-endian number, so that numbers compare as the bytes do: one load and, on a
    // little-endian machine, one byte swap; where the compiler does not say the byte order, byte by
    // byte.
    template <class Word>
    static Word BigEndian(const unsigned char* p) noexcept {
        Word word = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(&word, p, sizeof word);
        if constexpr (sizeof word == 8) {
            word = __builtin_bswap64(word);
        } else {
            word = __builtin_bswap32(word);
        }
#elif defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        std::memcpy(&word, p, sizeof word);
#else
        for (std::size_t i = 0; i < sizeof word; ++i) {
            word = static_cast<Word>(word << 8 | p[i]);
        }
#endif
        return word;
    }

    static std::uint64_t Word8(const unsigned char* p) noexcept { return BigEndian<std::uint64_t>(p); }

    // The four bytes at first, then the four at last, as one big-endian number.
    static std::uint64_t Words4(const unsigned char* first, const unsigned char* last) noexcept {
        return std::uint64_t{BigEndian<std::uint32_t>(first)} << 32 | BigEndian<std::uint32_t>(last);
    }

    static bool WordLess(std::uint64_t p, std::uint64_t q) noexcept { return p < q; }
#endif
};

// Keys up to this long SameKey compares inline; longer ones with the C library's memcmp.
inline constexpr std::size_t SameKeyInlineBytes = 16;

// Whether two keys (or plot names) hold the same bytes, as operator== tells, without a call of memcmp
// for the short keys that formulas use: up to 16 bytes are compared as two overlapping words of the
// largest width that fits. A registry lookup makes it as its last comparison, after the walk, and
// the host's plot store to find the plot a plug-in plots on every bar.
inline bool SameKey(std::string_view a, std::string_view b) {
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
    if (size > SameKeyInlineBytes) {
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
