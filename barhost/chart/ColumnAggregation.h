// Bars and series values gathered into pixel columns.
//
// With no more bars than columns every bar has a column of its own; beyond that each column holds a
// run of consecutive bars, so the chart's size depends on its width and not on the number of bars.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "BarRecord.h"
#include "chart/ChartData.h"

namespace chart {

// Spreads barCount bars over min(barCount, maxColumns) columns as evenly as whole bars allow:
// column c holds bars [Begin(c), Begin(c + 1)).
class ColumnMap {
public:
    ColumnMap(std::size_t barCount, std::size_t maxColumns);

    std::size_t Bars() const { return bars_; }
    std::size_t Columns() const { return columns_; }
    // First bar of a column; Begin(Columns()) == Bars().
    std::size_t Begin(std::size_t column) const;
    // The column that holds a bar.
    std::size_t ColumnOf(std::size_t bar) const;

private:
    std::size_t bars_;
    std::size_t columns_;
};

// One candle per column: first open, highest high, lowest low and last close of the column's bars
// whose four prices are all finite. A column with no such bar is not Valid.
struct CandleColumn {
    bool Valid = false;
    double Open = 0.0;
    double High = 0.0;
    double Low = 0.0;
    double Close = 0.0;
};

std::vector<CandleColumn> AggregateCandles(std::span<const BarRecord> bars, const ColumnMap& columns);

// One vertex of a series line. StartsPiece marks the first vertex after a gap (or the very first).
struct LinePoint {
    std::size_t Column = 0;
    double Value = 0.0;
    bool StartsPiece = false;
};

// The vertices of a series line, column by column. Per column the line keeps the first, lowest,
// highest and last value of the column in bar order: a line through these covers exactly the
// vertical span that the line through every value would fill in that column, and it meets the
// neighbouring columns where the full line would, so spikes survive aggregation. A missing value
// (not plotted, or not finite) breaks the line; past the first break inside a column the rest of the
// column is drawn as one more piece, as no finer gap can show within one pixel.
std::vector<LinePoint> AggregateSeries(const ChartSeries& series, const ColumnMap& columns);

}  // namespace chart
