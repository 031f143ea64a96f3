// UTF-8 decoding, one character at a time, without allocating; and encoding one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// A character decoded from UTF-8: its code point and the bytes it takes, or Length 0 when the bytes
// start no well-formed sequence (a stray continuation byte, a truncated sequence, an overlong form,
// a surrogate, or a code point past U+10FFFF).
struct Utf8Char {
    char32_t Code = 0;
    std::size_t Length = 0;
};

// The character at text[at]; at must be less than text.size().
Utf8Char DecodeUtf8(std::string_view text, std::size_t at);

// Just the length of that character: 1 for any ASCII byte (NUL included), 2 to 4 for a well-formed
// sequence, 0 otherwise. ASCII costs one comparison.
inline std::size_t Utf8Length(std::string_view text, std::size_t at) {
    return static_cast<unsigned char>(text[at]) < 0x80 ? 1 : DecodeUtf8(text, at).Length;
}

// The character as UTF-8, appended to out.
void AppendUtf8(std::string& out, char32_t code);

// The largest cut at or before `at` that does not fall inside a character: backs over continuation
// bytes. For shortening text without splitting a character.
std::size_t Utf8CutBefore(std::string_view text, std::size_t at);

}  // namespace text
