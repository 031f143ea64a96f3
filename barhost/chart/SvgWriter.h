// The SVG document text as it is built: raw markup, numbers with one decimal, escaped text.
#pragma once

#include <string>
#include <string_view>

namespace chart {

class SvgWriter {
public:
    const std::string& Text() const { return text_; }

    // Markup, written as it stands.
    SvgWriter& operator<<(std::string_view markup);
    SvgWriter& operator<<(char markup);
    // A coordinate or length.
    SvgWriter& operator<<(double number);
    // Text content or an attribute value, escaped.
    SvgWriter& Escaped(std::string_view text);

    // A point as "x,y".
    void Point(double x, double y);
    // A <text> element; attributes holds further attributes, written as they stand.
    void Label(double x, double y, std::string_view anchor, std::string_view text,
               std::string_view attributes = {});

private:
    std::string text_;
};

}  // namespace chart
