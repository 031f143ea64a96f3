// The accumulation swing index computed the plain way, for comparison with the plug-in: one forward
// pass over the bars with nothing but local arithmetic, no registry, no host calls.
#pragma once

#include "BarRecord.h"

#include <cstddef>
#include <vector>

struct ReferencePass {
    std::size_t First = 0;      // the bar the pass started at
    std::vector<double> Swing;  // Swing[i - First]: swing index of bar i
    std::vector<double> Total;  // Total[i - First]: running total at bar i, the plotted value
};

// Bars first to end - 1 as a fresh series computes them when its first evaluated bar is `first`:
// the swing index carried over a tolerantly zero divisor starts at 0.0, and the total starts from 0.0
// (on bar 0 it is the swing index itself).
ReferencePass ForwardPass(const std::vector<BarRecord>& bars, std::size_t first, std::size_t end);
