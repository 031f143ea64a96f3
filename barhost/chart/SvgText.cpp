/*
 * Turns text and numbers into characters that can stand in the SVG markup. Text is consumed from
 * the front one decoded character at a time, in a single pass, so the ampersand of an entity just
 * written is not escaped again. Numbers are bounded first, then formatted and trimmed.
 */
#include "chart/SvgText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#include <text/Utf8.h>

namespace chart {

namespace {

constexpr std::string_view Replacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the character at the start of text that XML allows, or 0: malformed UTF-8, and the
// non-characters U+FFFE and U+FFFF.
std::size_t XmlCharLength(std::string_view text) {
    const text::Utf8Char c = text::DecodeUtf8(text, 0);
    return c.Code == 0xFFFE || c.Code == 0xFFFF ? 0 : c.Length;
}

}  // namespace

void AppendEscaped(std::string& out, std::string_view text) {
    while (!text.empty()) {
        const char c = text.front();
        const std::size_t length = XmlCharLength(text);
        // Only one byte is skipped, so decoding resumes at the next one: U+FFFE, three bytes long,
        // yields three replacements.
        if (length == 0) {
            out += Replacement;
            text.remove_prefix(1);
            continue;
        }
        if (length == 1) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            case '\t':
            case '\n':
            case '\r': out += ' '; break;  // one-line labels
            default:
                // DEL is legal in XML 1.0 but is replaced too.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    out += Replacement;
                } else {
                    out += c;
                }
            }
        } else {
            out += text.substr(0, length);
        }
        text.remove_prefix(length);
    }
}

std::string Escaped(std::string_view text) {
    std::string out;
    AppendEscaped(out, text);
    return out;
}

void AppendNumber(std::string& out, double value, int decimals) {
    constexpr double limit = 1e9;
    // Must precede the clamp, which lets NaN through.
    if (std::isnan(value)) {
        value = 0.0;
    }
    value = std::clamp(value, -limit, limit);
    // The longest result, "-1000000000.000000", takes 18 characters, so the conversion cannot run
    // out of room.
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, std::clamp(decimals, 0, 6));
    std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    // Without a point the zeros are significant: "100" must not become "1".
    if (text.find('.') != std::string_view::npos) {
        while (text.back() == '0') {
            text.remove_suffix(1);
        }
        if (text.back() == '.') {
            text.remove_suffix(1);
        }
    }
    // Tested after trimming: -0.04 at one decimal is "-0.0", then "-0".
    if (text == "-0") {
        text = "0";
    }
    out += text;
}

}  // namespace chart
