// A self-contained interactive HTML chart of price bars with the plotted series in a pane below.
//
// One file with its script, its styles and the data in it, so that it opens from disk in a browser
// with no network. The data goes in as base64 of little-endian doubles (and 64-bit times), which the
// script decodes into typed arrays; the script draws the visible bars per pixel column, so a million
// bars zoom and pan as fast as a thousand, and its legend names the exact bar under the pointer with
// each value written as the values file writes it.
#pragma once

#include <ostream>
#include <string>

#include "chart/ChartData.h"

// The whole document, its data encoded on up to `threads` threads at once. Throws
// std::invalid_argument when ClockTimes is neither empty nor one per bar.
std::string HtmlChartText(const ChartData& data, unsigned threads = 1);

// Writes it to out. Throws std::runtime_error when it cannot be written, and std::invalid_argument
// as HtmlChartText does.
void WriteHtmlChart(std::ostream& out, const ChartData& data);
