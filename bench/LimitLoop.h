// The floor for the plug-in: the formula's arithmetic and comparisons, in the same order and
// grouping, straight over the bars, with no host calls, no registry and no adapters.
#pragma once

#include "BarRecord.h"

#include <cstddef>
#include <vector>

// The two outputs of a pass, kept as the plug-in keeps its series: Stored bars hold values, and a
// zero divisor carries the last stored swing index (the one at bar Stored - 1), whichever bar that
// is: on a filled record that is the last bar's, as the plug-in's restoring construction gives it.
struct LimitSeries {
    explicit LimitSeries(std::size_t bars) : Swing(bars, 0.0), Total(bars, 0.0) {}

    std::vector<double> Swing;
    std::vector<double> Total;
    std::size_t Stored = 0;
};

// Computes every bar of `bars` into `series` (sized for them), from bar 0.
void LimitPass(const std::vector<BarRecord>& bars, LimitSeries& series);
