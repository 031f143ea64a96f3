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

// Line and column of text[offset], for a text that starts at column 1 of firstLine.
struct TextPosition {
    std::size_t Line = 0;
    std::size_t Column = 0;
};
TextPosition PositionOf(std::string_view text, std::size_t firstLine, std::size_t offset);

// A field's text for a message: in quotes, shortened when long, control bytes escaped.
std::string Quoted(std::string_view text);

// Without leading and trailing spaces and tabs.
std::string_view TrimBlanks(std::string_view text);

// ASCII lower case, for matching header names.
std::string AsciiLower(std::string_view text);
