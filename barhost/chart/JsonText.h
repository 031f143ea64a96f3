// Text and numbers as they go into JSON that a page's <script> element holds.
#pragma once

#include <string>
#include <string_view>

namespace chart {

// A JSON string, safe inside a <script> element: no "</" can close it, and bytes that are not UTF-8
// become U+FFFD as they do in the SVG.
void AppendJsonString(std::string& out, std::string_view text);

// A number with at most three decimals, as the page's layout needs its lengths.
void AppendJsonNumber(std::string& out, double value);

}  // namespace chart
