/*
 * Checks that text is UTF-8 without NUL bytes and prepares what error messages need: the reason,
 * the line and column, and a printable excerpt. FindTextFault skips plain ASCII in blocks and
 * leaves the rest to TextCharLength, whose result 0 marks a fault.
 */
#include "CsvText.h"

#include <cstdint>
#include <cstring>

#include <text/Utf8.h>

namespace {

std::string HexByte(unsigned char byte) {
    static constexpr char digits[] = "0123456789ABCDEF";
    return std::string{"0x"} + digits[byte >> 4] + digits[byte & 15];
}

// True when any of the eight bytes of word is NUL or has its high bit set.
bool NeedsCloserLook(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    // Per byte, 00 - 01 gives FF, and FF & FF & 80 is not zero, while 41 gives 40 & BE & 80 = 0. A
    // borrow can disturb only bytes above a real NUL, so the yes or no stays right.
    return ((word - ones) & ~word & highs) != 0 || (word & highs) != 0;
}

}  // namespace

std::size_t TextCharLength(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == 0) {
        return 0;
    }
    return byte < 0x80 ? 1 : text::DecodeUtf8(text, at).Length;
}

std::string TextFaultReason(unsigned char byte) {
    if (byte == 0) {
        return "NUL byte: this is not a text file (binary data, or UTF-16 text)";
    }
    return "invalid UTF-8 (byte " + HexByte(byte) + "): the text must be UTF-8";
}

std::optional<TextFault> FindTextFault(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        // Plain ASCII text goes by eight bytes at a time.
        if (text.size() - at >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + at, 8);
            if (!NeedsCloserLook(word)) {
                // Skipped bytes are all ASCII, so at still stands at the start of a character.
                at += 8;
                continue;
            }
        }
        const std::size_t length = TextCharLength(text, at);
        if (length == 0) {
            return TextFault{at, TextFaultReason(static_cast<unsigned char>(text[at]))};
        }
        at += length;
    }
    return std::nullopt;
}

TextPosition PositionOf(std::string_view text, std::size_t firstLine, std::size_t offset) {
    TextPosition position{firstLine, offset + 1};
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++position.Line;
            position.Column = offset - i;
        }
    }
    return position;
}

std::string Quoted(std::string_view text) {
    constexpr std::size_t longest = 40;
    std::size_t shown = text.size();
    if (shown > longest) {
        // Cut before a character, not inside one.
        shown = text::Utf8CutBefore(text, longest);
    }
    std::string out = "'";
    for (std::size_t i = 0; i < shown; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            // A tab appears as \x09 and a line feed as \x0A, so the excerpt cannot break the
            // message into several lines.
            out += "\\x" + HexByte(byte).substr(2);
        } else {
            out += static_cast<char>(byte);
        }
    }
    if (shown < text.size()) {
        out += "...";
    }
    out += "'";
    return out;
}
