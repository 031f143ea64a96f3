// The script and the style sheet of the HTML chart, html/chart.js and html/chart.css as they stand,
// built into the program.
#pragma once

#include <string_view>

namespace chart {

extern const std::string_view HtmlChartScript;
extern const std::string_view HtmlChartStyle;

}  // namespace chart
