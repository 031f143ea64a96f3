// The values barhost writes: a CSV row per bar, the time first when the input had one (as the input
// wrote it, quoted where it must be; the two fields of a Date + Time pair), then a column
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
    std::vector<std::string_view> Names;  // point into the plot store
    std::vector<const CPlotSeries*> Series;
};

// The plots of a store, in its order. The store must outlive the result and keep these entries.
ValueColumns ColumnsOf(const CPlotStore& plots);

void AppendValueHeader(std::string& out, const CsvLayout& layout, const ValueColumns& columns);

// The most text one row of these columns can take, line end included.
std::size_t ValueRowMaxBytes(const ValueColumns& columns);

// One plot's arrays as rows are written from them: pointers and lengths of arrays that do not change
// while the rows are written (a record's plot, or a copy of a piece of one).
struct PlotView {
    const double* Values = nullptr;
    const std::uint8_t* Plotted = nullptr;
    std::size_t Size = 0;  // the shorter of the two arrays' lengths when taken
};

// The columns' arrays as they are now.
std::vector<PlotView> ViewsOf(const ValueColumns& columns);

// A time's text as the input wrote it, as its CSV field (for a Date + Time pair, two fields): quoted
// when it holds a comma, a quote or a line break.
void AppendTimeField(std::string& out, const CsvLayout& layout, std::string_view text);

// The row of bar index, whose time is time; the time written as the input wrote it (AppendTimeField).
void AppendValueRow(std::string& out, const CsvLayout& layout, const TimeColumn& times,
                    std::span<const PlotView> plots, std::size_t index, std::int64_t time);
// The same with the time's text given.
void AppendValueRow(std::string& out, const CsvLayout& layout, std::string_view timeText,
                    std::span<const PlotView> plots, std::size_t index);

// Rows [first, end) of the table of bars with these plots, in order, as FormatValueTable writes them;
// times holds the times of the bars from timesFirst on (times' bar 0 is bar timesFirst).
void FormatValueRows(const CsvLayout& layout, const TimeColumn& times, std::size_t timesFirst,
                     const BarRecord* bars, std::span<const PlotView> plots, std::size_t first,
                     std::size_t end, const RowSplit& split,
                     const std::function<void(std::string_view)>& sink);
// The same with the bars' instants given apart (instants[i] is bar i's).
void FormatValueRows(const CsvLayout& layout, const TimeColumn& times, std::size_t timesFirst,
                     const std::int64_t* instants, std::span<const PlotView> plots, std::size_t first,
                     std::size_t end, const RowSplit& split,
                     const std::function<void(std::string_view)>& sink);

// Header and every row, handed to sink in order in pieces of a few mebibytes; the rows of a large table
// formatted by split.Threads threads at once, to the same text.
void FormatValueTable(const CsvLayout& layout, const TimeColumn& times, std::span<const BarRecord> bars,
                      const CPlotStore& plots, const RowSplit& split,
                      const std::function<void(std::string_view)>& sink);
