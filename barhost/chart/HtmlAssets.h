// The script and the style sheet of the HTML chart, the modules of html/ joined into one script and
// html/chart.css as it stands, built into the program.
#pragma once

#include <string_view>

namespace chart {

extern const std::string_view HtmlChartScript;
extern const std::string_view HtmlChartStyle;

}  // namespace chart
