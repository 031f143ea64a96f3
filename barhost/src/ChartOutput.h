// The SVG chart of a computed record, as text.
#pragma once

#include "CQWBaseData.h"

#include <span>
#include <string>

// Candlesticks of bars with every plotted series of plots in a pane below. Throws
// std::runtime_error when the chart cannot be drawn.
std::string RenderChart(const std::string& title, std::span<const BarRecord> bars, bool hasTime,
                        const CPlotStore& plots);
