// The link from an HTML chart to the values file written with it, as its href: a relative URL where
// the two paths, as given, say how one lies from the other, a file: URL where the values' path is
// absolute and the chart's is not, and none where the values went to standard output or no link can
// be told without the working folder.
#pragma once

#include <string>
#include <string_view>

namespace chart {

// valuesPath: "-" or empty for standard output. Paths are UTF-8; on Windows '\\' separates too.
std::string ValuesLink(std::string_view valuesPath, std::string_view chartPath);

}  // namespace chart
