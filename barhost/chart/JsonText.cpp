/*
 * Appends strings and numbers as JSON text to the caller's buffer, in a form that can stand within
 * a page's script element.
 */
#include "chart/JsonText.h"

#include <text/Utf8.h>

#include "chart/SvgText.h"

namespace chart {

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t at = 0; at < text.size();) {
        const text::Utf8Char c = text::DecodeUtf8(text, at);
        if (c.Length == 0) {
            // An undecodable byte is replaced alone, so decoding resumes at the very next byte.
            out += "\\ufffd";
            ++at;
            continue;
        }
        const std::string_view bytes = text.substr(at, c.Length);
        at += c.Length;
        if (c.Code == '"' || c.Code == '\\') {
            out += '\\';
            out += static_cast<char>(c.Code);
        } else if (c.Code < 0x20 || c.Code == '<' || c.Code == '>' || c.Code == '&') {
            static constexpr char Hex[] = "0123456789abcdef";
            out += "\\u00";
            out += Hex[c.Code >> 4];
            out += Hex[c.Code & 15];
        } else {
            out += bytes;
        }
    }
    out += '"';
}

void AppendJsonNumber(std::string& out, double value) { AppendNumber(out, value, 3); }

}  // namespace chart
