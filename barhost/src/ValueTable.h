// The values barhost writes: a CSV row per bar, the time first when the input had one (as the input
// wrote it; the two fields of a Date + Time pair), then a column
// per plot name (in name order). Numbers are the shortest text that reads back to the same double;
// NaN is "nan", and a bar that a plot did not receive stays empty.
#pragma once

#include "CQWBaseData.h"
#include "src/RowsInOrder.h"
#include <reader/CsvReader.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct ValueColumns {
    std::vector<std::string_view> Names;       // point into the plot store
    std::vector<const CPlotSeries*> Series;
};

// The plots of a store, in its order. The store must outlive the result and keep these entries.
ValueColumns ColumnsOf(const CPlotStore& plots);

void AppendValueHeader(std::string& out, const CsvLayout& layout, const ValueColumns& columns);

// The most text one row of these columns can take, line end included.
std::size_t ValueRowMaxBytes(const ValueColumns& columns);

// The row of bar index, whose time is time; the time written as the input wrote it.
void AppendValueRow(std::string& out, const CsvLayout& layout, const TimeColumn& times, const ValueColumns& columns,
                    std::size_t index, std::int64_t time);

// Header and every row, handed to sink in order in pieces of a few mebibytes; the rows of a large table
// formatted by split.Threads threads at once, to the same text.
void FormatValueTable(const CsvLayout& layout, const TimeColumn& times, std::span<const BarRecord> bars,
                      const CPlotStore& plots, const RowSplit& split,
                      const std::function<void(std::string_view)>& sink);
