#include "chart/TextMetrics.h"

#include <limits>

#include <text/Utf8.h>

namespace chart {

namespace {

constexpr std::string_view Ellipsis = "\u2026";

// Advance of one character in ems, by its shape class.
double CharWidth(char32_t c) {
    if (c < 0x80) {
        const auto a = static_cast<char>(c);
        if (std::string_view(" .,:;'|!ijlft()[]-/\\\"").find(a) != std::string_view::npos) {
            return 0.4;
        }
        if (std::string_view("mwMW@%").find(a) != std::string_view::npos) {
            return 1.0;
        }
        return a >= 'A' && a <= 'Z' ? 0.78 : 0.66;
    }
    // East Asian scripts, full-width forms and pictographs take a full em.
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFF00 && c <= 0xFF60) || c >= 0x1F000;
    return wide ? 1.05 : 0.75;
}

// Bytes of the longest start of the text no wider than room ems, and its width in ems. A malformed
// byte shows as U+FFFD, about an em wide.
struct Prefix {
    std::size_t Bytes = 0;
    double Ems = 0;
};
Prefix FittingPrefix(std::string_view text, double room) {
    Prefix prefix;
    while (prefix.Bytes < text.size()) {
        const text::Utf8Char c = text::DecodeUtf8(text, prefix.Bytes);
        const double ems = prefix.Ems + (c.Length == 0 ? 1.0 : CharWidth(c.Code));
        if (ems > room) {
            break;
        }
        prefix.Bytes += c.Length == 0 ? 1 : c.Length;
        prefix.Ems = ems;
    }
    return prefix;
}

double Scale(double fontSize, bool bold) { return fontSize * (bold ? 1.1 : 1.0); }

}  // namespace

double TextWidth(std::string_view text, double fontSize, bool bold) {
    return FittingPrefix(text, std::numeric_limits<double>::infinity()).Ems * Scale(fontSize, bold);
}

std::string FitText(std::string_view text, double maxWidth, double fontSize, bool bold) {
    if (TextWidth(text, fontSize, bold) <= maxWidth) {
        return std::string(text);
    }
    const double room = maxWidth / Scale(fontSize, bold) - CharWidth(U'\u2026');
    const Prefix kept = FittingPrefix(text, room);
    return std::string(text.substr(0, kept.Bytes)) + std::string(Ellipsis);
}

}  // namespace chart
