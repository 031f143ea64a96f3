// Which chart barhost draws: the SVG picture, or the interactive HTML page.
#pragma once

#include <optional>
#include <string_view>

enum class ChartFormat { Svg, Html };

// By the file's extension, in any case: .svg is SVG, .html and .htm HTML; nothing for another.
std::optional<ChartFormat> ChartFormatNamed(std::string_view path);

// The extension that --out-dir gives a chart of this format.
std::string_view ChartExtension(ChartFormat format);
