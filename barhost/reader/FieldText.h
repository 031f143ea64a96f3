// Fields as messages show them, and the checks of a field's text that only a used field needs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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

// A field's text for a message: in quotes, shortened when long; control bytes, bytes that are not
// UTF-8 and characters that look like others or like nothing (no-break space, U+2212 minus,
// zero-width characters) escaped, so that the message shows what is really there.
std::string Quoted(std::string_view text);

// ": it holds U+00A0 (no-break space)" for the first such character of text; "" when none.
std::string NameOddCharacters(std::string_view text);

// Offset and reason of the first byte that is not UTF-8 text.
struct Utf8Fault {
    std::size_t Offset = 0;
    std::string Reason;
};
std::optional<Utf8Fault> FindUtf8Fault(std::string_view text);

// Text in Windows-1252 (of which Latin-1 is the most part) as UTF-8: header names saved by a
// spreadsheet in the machine's code page. Bytes that code page leaves undefined become U+FFFD.
std::string Windows1252ToUtf8(std::string_view text);
