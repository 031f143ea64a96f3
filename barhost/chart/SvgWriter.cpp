/*
 * Builds the document by appending to one string in call order, so callers must open and close
 * elements in sequence.
 */
#include "chart/SvgWriter.h"

#include "chart/SvgText.h"

namespace chart {

SvgWriter& SvgWriter::operator<<(std::string_view markup) {
    text_ += markup;
    return *this;
}

SvgWriter& SvgWriter::operator<<(char markup) {
    text_ += markup;
    return *this;
}

// Uses the default single decimal: 12.34 is written as 12.3, and 0.04 as 0.
SvgWriter& SvgWriter::operator<<(double number) {
    AppendNumber(text_, number);
    return *this;
}

SvgWriter& SvgWriter::Escaped(std::string_view text) {
    AppendEscaped(text_, text);
    return *this;
}

void SvgWriter::Point(double x, double y) { *this << x << ',' << y; }

void SvgWriter::Label(double x, double y, std::string_view anchor, std::string_view text,
                      std::string_view attributes) {
    *this << "<text x=\"" << x << "\" y=\"" << y << "\" text-anchor=\"" << anchor << '"';
    if (!attributes.empty()) {
        *this << ' ' << attributes;
    }
    *this << '>';
    // Only the content is escaped here; anchor and attributes go in raw, so callers must escape
    // values in them.
    Escaped(text);
    *this << "</text>\n";
}

}  // namespace chart
