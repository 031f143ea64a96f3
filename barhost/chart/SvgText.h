// Text and numbers as they go into the SVG document.
#pragma once

#include <string>
#include <string_view>

namespace chart {

// Appends text for use in element content or a quoted attribute: &, <, >, " and ' become entities;
// bytes that are not valid UTF-8 and control characters that XML forbids become U+FFFD, so any file
// name gives a well-formed document.
void AppendEscaped(std::string& out, std::string_view text);
std::string Escaped(std::string_view text);

// Appends a coordinate with at most `decimals` decimals (0 to 6), trailing zeros dropped and never
// "-0". Values beyond +-1e9 are clamped there, which is far outside any drawing.
void AppendNumber(std::string& out, double value, int decimals = 1);

}  // namespace chart
