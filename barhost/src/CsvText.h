// Byte-level checks and message helpers of the CSV reader.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The first byte of text that keeps it from being UTF-8 text: a NUL, or a byte that starts no valid
// UTF-8 sequence (overlong forms, surrogates and code points above U+10FFFF included).
struct TextFault {
    std::size_t Offset = 0;
    std::string Reason;
};
std::optional<TextFault> FindTextFault(std::string_view text);

// Length of the character at text[at]: 1 for ASCII, that of a valid UTF-8 sequence, and 0 for a NUL or
// a byte that starts no valid sequence.
std::size_t TextCharLength(std::string_view text, std::size_t at);

// Why a byte at which TextCharLength gives 0 spoils the text.
std::string TextFaultReason(unsigned char byte);

// Line and column of text[offset], for a text that starts at column 1 of firstLine.
struct TextPosition {
    std::size_t Line = 0;
    std::size_t Column = 0;
};
TextPosition PositionOf(std::string_view text, std::size_t firstLine, std::size_t offset);

// A field's text for a message: in quotes, shortened when long, control bytes escaped.
std::string Quoted(std::string_view text);

// Without leading and trailing spaces and tabs.
inline std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}
