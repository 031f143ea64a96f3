/*
 * Makes field text fit to show in a message, and checks or converts its encoding. The functions
 * keep no state and walk the text by byte offset, moving on by the length of each decoded
 * character. A length of 0 means that no valid UTF-8 starts there, and each walk treats it its own
 * way: Quoted escapes the byte and goes on, NameOddCharacters gives up, FindUtf8Fault reports the
 * offset. Quoted and NameOddCharacters share the list in OddName, so a character that one escapes
 * is one the other can name.
 */
#include "reader/FieldText.h"

#include <text/Utf8.h>

namespace {

// Writes exactly the given number of digits, highest first, padded with zeros: 0xA0 with 4 digits
// gives 00A0. Bits above those digits are dropped.
std::string Hex(char32_t code, int digits) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out += hex[(code >> shift) & 15];
    }
    return out;
}

// The name of a character that a reader cannot tell from another, or from nothing; null otherwise.
const char* OddName(char32_t code) {
    // Each code listed fits in four hex digits, as the callers format it with Hex(code, 4); a
    // larger one would lose its top digits there.
    switch (code) {
    case 0x00A0: return "no-break space";
    case 0x2007: return "figure space";
    case 0x202F: return "narrow no-break space";
    case 0x2009: return "thin space";
    case 0x2212: return "minus sign, not the hyphen-minus -";
    case 0x2013: return "en dash";
    case 0x2014: return "em dash";
    case 0x200B: return "zero-width space";
    case 0x200C: return "zero-width non-joiner";
    case 0x200D: return "zero-width joiner";
    case 0x2060: return "word joiner";
    case 0xFEFF: return "zero-width no-break space (byte order mark)";
    case 0x00AD: return "soft hyphen";
    case 0xFF0C: return "fullwidth comma";
    case 0xFF0E: return "fullwidth full stop";
    default: return nullptr;
    }
}

}  // namespace

std::string Quoted(std::string_view text) {
    constexpr std::size_t longest = 40;
    // The limit counts bytes of the source, not of the result: a control byte takes four
    // characters once escaped, so the output can be longer than 40.
    const std::size_t shown = text.size() > longest ? text::Utf8CutBefore(text, longest) : text.size();
    std::string out = "'";
    for (std::size_t i = 0; i < shown;) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x" + Hex(byte, 2);
            ++i;
            continue;
        }
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        const text::Utf8Char c = text::DecodeUtf8(text, i);
        // The bad byte is escaped alone and the loop steps by one, so valid text after it still
        // shows. Adding the length of 0 would loop forever.
        if (c.Length == 0) {
            out += "\\x" + Hex(byte, 2);
            ++i;
        } else {
            if (OddName(c.Code) != nullptr) {
                out += "\\u" + Hex(c.Code, 4);
            } else {
                out.append(text.substr(i, c.Length));
            }
            i += c.Length;
        }
    }
    if (shown < text.size()) {
        out += "...";
    }
    out += "'";
    return out;
}

std::string NameOddCharacters(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const text::Utf8Char c = text::DecodeUtf8(text, i);
        // Broken UTF-8 ends the search without a name, even if a listed character follows.
        if (c.Length == 0) {
            return "";
        }
        if (const char* name = OddName(c.Code)) {
            return ": it holds U+" + Hex(c.Code, 4) + " (" + name + ")";
        }
        i += c.Length;
    }
    return "";
}

std::optional<Utf8Fault> FindUtf8Fault(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = text::Utf8Length(text, i);
        if (length == 0) {
            return Utf8Fault{i, "invalid UTF-8 (byte 0x" + Hex(static_cast<unsigned char>(text[i]), 2) +
                                    "): the text must be UTF-8"};
        }
        i += length;
    }
    return std::nullopt;
}

std::string Windows1252ToUtf8(std::string_view text) {
    // 0x80 to 0x9F, where Windows-1252 differs from Latin-1; 0 where it is undefined.
    static constexpr char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                          0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        char32_t code = byte;
        if (byte >= 0x80 && byte < 0xA0) {
            // Byte 0x80 takes entry 0, U+20AC; 0x81 has a 0 entry and becomes U+FFFD. Bytes
            // outside this range keep their value as the code point, so 0xE9 is U+00E9.
            code = high[byte - 0x80] != 0 ? high[byte - 0x80] : 0xFFFD;
        }
        text::AppendUtf8(out, code);
    }
    return out;
}
