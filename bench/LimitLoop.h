// The floors for the plug-in: the formula's arithmetic and comparisons, in the same order and
// grouping, straight over the bars, with no host calls, no registry and no adapters. Three versions
// of the same doubles, each checked bit for bit against the plug-in before anything is timed:
//
//   LimitPass            branches on the tolerant comparisons, as the formula reads (the limit the
//                        benchmark has always had)
//   LimitBranchFreePass  every comparison evaluated and the divisor and swing index chosen by bit
//                        masks, so unpredictable bars cost no mispredicted branch
//   LimitVectorPass      the per-bar arithmetic of four bars at once in vector registers, then the
//                        carried swing index and the running total bar by bar, which must stay in
//                        order to give the same sums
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

// Each computes every bar of `bars` into `series` (sized for them), from bar 0.
void LimitPass(const std::vector<BarRecord>& bars, LimitSeries& series);
void LimitBranchFreePass(const std::vector<BarRecord>& bars, LimitSeries& series);
void LimitVectorPass(const std::vector<BarRecord>& bars, LimitSeries& series);
