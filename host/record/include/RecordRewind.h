// Evaluating bars again: what a host does to its record before it recomputes a bar it has computed
// before (a forming bar's next tick, a corrected earlier bar).
//
// A series constructed at the latest bar evaluated again takes the value that the previous evaluation
// of that bar left, and at an earlier bar the value at the latest bar (the construction rules of the
// series registry). A plug-in that carries a value across a bar whose divisor is tolerantly zero would
// then give a result that depends on the revisions a bar went through, not on the bars. Cutting every
// series array and every plot back to the bars before the first bar to evaluate makes the evaluation
// see exactly what a first evaluation of those bars sees, so any sequence of revisions ends equal to
// one batch computation of the final bars.
//
// Written by the host only, between Execute calls. Keys and slots stay as they are (the plug-in's
// invariant that a key keeps its slot), and the deficit fields are left alone: they record the
// largest lookback ever reached, which evaluating a bar again cannot lower.
#pragma once

#include "CQWBaseData.h"
#include "RecordWalk.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

inline void RewindRecord(CQWBaseData& record, std::int32_t firstBar) noexcept {
    const auto keep = static_cast<std::size_t>(std::max<std::int32_t>(firstBar, 0));
    ForEachBarSeries(record, [keep](auto& values) {
        if (values.size() > keep) {
            values.erase(values.begin() + static_cast<std::ptrdiff_t>(keep), values.end());
        }
    });
}
