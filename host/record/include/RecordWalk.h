// The containers of a record that grow by a bar, walked in one place: the primary stream's bars (the
// host's), and the series arrays and plots the plug-in fills for every bar it computes.
#pragma once

#include "CQWBaseData.h"
#include "PrimaryStream.h"

#include <vector>

// Calls visit on every series array and on each plot's values and flags: what Execute grows.
template <typename Visit>
void ForEachBarSeries(CQWBaseData& record, Visit&& visit) {
    for (std::vector<double>& series : record.SeriesData) {
        visit(series);
    }
    for (auto& [name, plot] : record.Plots) {
        visit(plot.Values);
        visit(plot.Plotted);
    }
}

// The same, the primary stream's bars first (when there is such a stream).
template <typename Visit>
void ForEachGrowing(CQWBaseData& record, Visit&& visit) {
    if (CStreamRecord* primary = PrimaryStream(record)) {
        visit(primary->Bars);
    }
    ForEachBarSeries(record, visit);
}
