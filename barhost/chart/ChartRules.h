// The rules the HTML chart's script shares with the C++ side of the charts, as the JSON object the
// page's settings carry: the time axis's chain of periods and spacing, the value axis's, the
// layout's lengths and the label font. The script keeps no such number of its own.
#pragma once

#include <string>

namespace chart {

std::string ChartRulesJson();

}  // namespace chart
