/*
 * Splits bar indices into consecutive runs, one per pixel column, and reduces each run to what can
 * be drawn there. Both aggregators walk the columns in order and read the bars from Begin(c) up to
 * Begin(c + 1), so they share the same column edges. Candles come out one per column, valid or
 * not, while a series gives a varying number of vertices, each carrying its column.
 */
#include "chart/ColumnAggregation.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace chart {

// A maxColumns of 0 counts as 1, so only an empty chart has no columns. Columns never outnumber
// bars, which leaves none of them empty.
ColumnMap::ColumnMap(std::size_t barCount, std::size_t maxColumns)
    : bars_(barCount), columns_(std::min(barCount, std::max<std::size_t>(maxColumns, 1))) {}

std::size_t ColumnMap::Begin(std::size_t column) const {
    if (columns_ == 0) {
        return 0;
    }
    // floor(column * bars / columns) without the product overflowing.
    const std::size_t whole = bars_ / columns_;
    const std::size_t rest = bars_ % columns_;
    // 10 bars in 4 columns: whole is 2 and rest is 2, so the columns begin at 0, 2, 5 and 7, and
    // Begin(4) is 10.
    return column * whole + column * rest / columns_;
}

// Binary search over Begin, which never decreases. A bar past the end lands in the last column,
// and without columns the result is 0.
std::size_t ColumnMap::ColumnOf(std::size_t bar) const {
    // The last column whose first bar is at or before this bar.
    std::size_t low = 0;
    std::size_t high = columns_;
    while (high - low > 1) {
        const std::size_t mid = low + (high - low) / 2;
        if (Begin(mid) <= bar) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return low;
}

namespace {

bool HasPrices(const BarRecord& bar) {
    return std::isfinite(bar.Open) && std::isfinite(bar.High) && std::isfinite(bar.Low) &&
           std::isfinite(bar.Close);
}

// First, lowest, highest and last value of one run of bars, with the bars they came from.
class Extremes {
public:
    bool Empty() const { return !any_; }

    void Add(std::size_t bar, double value) {
        if (!any_) {
            any_ = true;
            first_ = min_ = max_ = last_ = {bar, value};
            return;
        }
        // Strict comparisons keep the earliest bar among equal values, so a flat run shrinks to
        // its first and last bar.
        if (value < min_.Value) {
            min_ = {bar, value};
        }
        if (value > max_.Value) {
            max_ = {bar, value};
        }
        last_ = {bar, value};
    }

    // Appends the run's vertices in bar order, each bar once.
    void AppendTo(std::vector<LinePoint>& out, std::size_t column, bool startsPiece) const {
        std::array<Vertex, 4> vertices{first_, min_, max_, last_};
        std::sort(vertices.begin(), vertices.end(),
                  [](const Vertex& a, const Vertex& b) { return a.Bar < b.Bar; });
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            if (i > 0 && vertices[i].Bar == vertices[i - 1].Bar) {
                continue;
            }
            out.push_back({column, vertices[i].Value, startsPiece && i == 0});
        }
    }

private:
    struct Vertex {
        std::size_t Bar = 0;
        double Value = 0.0;
    };
    bool any_ = false;
    Vertex first_, min_, max_, last_;
};

}  // namespace

std::vector<CandleColumn> AggregateCandles(std::span<const BarRecord> bars, const ColumnMap& columns) {
    std::vector<CandleColumn> out(columns.Columns());
    for (std::size_t c = 0; c < out.size(); ++c) {
        CandleColumn& candle = out[c];
        // The map may count more bars than the span holds; columns beyond the span stay not Valid.
        const std::size_t end = std::min(columns.Begin(c + 1), bars.size());
        for (std::size_t i = columns.Begin(c); i < end; ++i) {
            const BarRecord& bar = bars[i];
            if (!HasPrices(bar)) {
                continue;
            }
            if (!candle.Valid) {
                // The first usable bar sets all four prices, as the default zeros would otherwise
                // win the minimum.
                candle = {true, bar.Open, bar.High, bar.Low, bar.Close};
                continue;
            }
            candle.High = std::max(candle.High, bar.High);
            candle.Low = std::min(candle.Low, bar.Low);
            candle.Close = bar.Close;
        }
    }
    return out;
}

std::vector<LinePoint> AggregateSeries(const ChartSeries& series, const ColumnMap& columns) {
    const std::size_t known = KnownBars(series, columns.Bars());
    auto valid = [&](std::size_t i) {
        return i < known && series.Plotted[i] == 1 && std::isfinite(series.Values[i]);
    };

    std::vector<LinePoint> out;
    bool previousValid = false;  // whether the bar before the current one had a value
    for (std::size_t c = 0; c < columns.Columns() && columns.Begin(c) < known; ++c) {
        Extremes head;  // the run that starts the column (joined to the column before, if it can be)
        Extremes tail;  // everything after the first break inside the column
        bool headJoins = false;
        bool broken = false;
        const std::size_t end = columns.Begin(c + 1);
        for (std::size_t i = columns.Begin(c); i < end; ++i) {
            if (!valid(i)) {
                // Missing bars ahead of the column's first value are no break inside it. With gap,
                // 1, 2, gap, 3, gap, 4 the head takes 1 and 2, and the tail takes 3 and 4 as one
                // piece.
                broken = broken || !head.Empty();
                previousValid = false;
                continue;
            }
            if (head.Empty() && !broken) {
                // Read only at the head's first value, before previousValid is set again: a
                // missing bar just before it, in this column or the previous one, prevents
                // joining.
                headJoins = previousValid;
            }
            (broken ? tail : head).Add(i, series.Values[i]);
            previousValid = true;
        }
        if (!head.Empty()) {
            head.AppendTo(out, c, !headJoins || out.empty());
        }
        if (!tail.Empty()) {
            tail.AppendTo(out, c, true);
        }
    }
    return out;
}

}  // namespace chart
