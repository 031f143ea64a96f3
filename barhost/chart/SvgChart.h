// A self-contained SVG chart of price bars with the plotted series in a pane below.
//
// The chart is plain SVG 1.1 with no scripts and no external resources, so any browser opens it. It
// stays readable and small from a handful of bars to millions: once there are more bars than pixel
// columns, bars and series values are aggregated per column.
#pragma once

#include <ostream>

#include "chart/ChartData.h"

// Writes the whole chart to out. Throws std::runtime_error when it cannot be written, and
// std::invalid_argument when ClockTimes is neither empty nor one per bar.
void WriteSvgChart(std::ostream& out, const ChartData& data);
