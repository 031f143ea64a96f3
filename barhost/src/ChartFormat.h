// Which chart barhost draws: the SVG picture, or the interactive HTML page.
#pragma once

#include <string_view>

enum class ChartFormat { Svg, Html };

// By the file's extension: .html and .htm (in any case) are HTML, anything else SVG.
ChartFormat ChartFormatOf(std::string_view path);

// The extension that --out-dir gives a chart of this format.
std::string_view ChartExtension(ChartFormat format);
