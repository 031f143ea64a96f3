// Bars and series values gathered into pixel columns.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "chart/ColumnAggregation.h"

namespace {

using chart::AggregateCandles;
using chart::AggregateSeries;
using chart::CandleColumn;
using chart::ColumnMap;
using chart::LinePoint;

// Checks how many bars are reduced to a limited number of pixel columns. ColumnMap splits the bar
// indexes into consecutive ranges, and the two aggregating functions follow that map:
// AggregateCandles gives one candle per column, AggregateSeries a short list of line vertices that
// marks where a new piece begins. Small inputs are compared with results worked by hand, large
// ones with bounds. NaN and infinity serve as the values that must be left out.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

TEST(ColumnMap, EveryBarLandsInExactlyOneColumnAndColumnsDifferByAtMostOneBar) {
    struct Case {
        std::size_t bars, maxColumns, columns;
    };
    // The column count is the smaller of bars and limit, but a limit of zero still gives one
    // column, as for 7 bars. With 1091 bars in 1090 columns, one column holds two bars and the
    // rest one.
    for (const Case& c :
         {Case{0, 1090, 0}, Case{1, 1090, 1}, Case{10, 1090, 10}, Case{1090, 1090, 1090},
          Case{1091, 1090, 1090}, Case{5550, 1090, 1090}, Case{1'000'000, 1090, 1090}, Case{7, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << c.bars << " bars, " << c.maxColumns << " columns");
        const ColumnMap map(c.bars, c.maxColumns);
        ASSERT_EQ(map.Columns(), c.columns);
        EXPECT_EQ(map.Begin(0), 0u);
        // Begin of the column count is the end of the last column, so Begin(col + 1) below is
        // valid for every column.
        EXPECT_EQ(map.Begin(map.Columns()), c.bars);
        std::size_t smallest = c.bars, largest = 0;
        for (std::size_t col = 0; col < map.Columns(); ++col) {
            const std::size_t size = map.Begin(col + 1) - map.Begin(col);
            smallest = std::min(smallest, size);
            largest = std::max(largest, size);
            // ColumnOf is the inverse at both ends of the column.
            EXPECT_EQ(map.ColumnOf(map.Begin(col)), col);
            EXPECT_EQ(map.ColumnOf(map.Begin(col + 1) - 1), col);
        }
        // Without bars the loop does not run and smallest stays 0, which would fail the first
        // check.
        if (c.bars > 0) {
            EXPECT_GE(smallest, 1u);
            EXPECT_LE(largest - smallest, 1u);
        }
    }
}

// Multiplying this bar count by a column number wraps around from column 3 on, so a map that
// computed boundaries as a plain product before dividing would fail here.
TEST(ColumnMap, HugeBarCountsDoNotOverflow) {
    const std::size_t bars = std::numeric_limits<std::size_t>::max() / 2;
    const ColumnMap map(bars, 1090);
    EXPECT_EQ(map.Begin(1090), bars);
    EXPECT_LT(map.Begin(545), map.Begin(546));
    EXPECT_EQ(map.ColumnOf(bars - 1), 1089u);
}

// The fifth member is left at zero; these tests look at prices only.
BarRecord Bar(double open, double high, double low, double close) { return {open, high, low, close, 0}; }

TEST(AggregateCandles, ColumnTakesFirstOpenHighestHighLowestLowLastClose) {
    // Nine bars in three columns of three.
    const std::vector<BarRecord> bars{
        Bar(10, 12, 9, 11), Bar(11, 15, 10, 14), Bar(14, 14, 8, 9),    // column 0
        Bar(NaN, 30, 1, 2), Bar(20, 22, 19, 21), Bar(21, 23, 18, 22),  // column 1: first bar unusable
        Bar(5, 6, 4, 5),    Bar(5, Inf, 4, 5),   Bar(5, 7, 3, 6),      // column 2: one infinite high
    };
    const std::vector<CandleColumn> out = AggregateCandles(bars, ColumnMap(bars.size(), 3));
    ASSERT_EQ(out.size(), 3u);
    struct Expect {
        double open, high, low, close;
    };
    // One unusable price discards the whole bar. In column 1 the high of 30 and the low of 1 go
    // with the NaN open, so the candle opens at 20 and spans 18 to 23. In column 2 the bar with
    // the infinite high is skipped and 7 is the highest.
    const Expect expected[] = {{10, 15, 8, 9}, {20, 23, 18, 22}, {5, 7, 3, 6}};
    for (std::size_t c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        ASSERT_TRUE(out[c].Valid);
        EXPECT_EQ(out[c].Open, expected[c].open);
        EXPECT_EQ(out[c].High, expected[c].high);
        EXPECT_EQ(out[c].Low, expected[c].low);
        EXPECT_EQ(out[c].Close, expected[c].close);
    }
}

// An unusable column keeps its place in the result with Valid false, so that an index into the
// result is still the column's number.
TEST(AggregateCandles, ColumnWithoutUsableBarsIsInvalidAndFewBarsKeepTheirOwnColumns) {
    const std::vector<BarRecord> bars{Bar(1, 2, 0.5, 1.5), Bar(NaN, NaN, NaN, NaN), Bar(2, 3, 1, 1.2)};
    const std::vector<CandleColumn> out = AggregateCandles(bars, ColumnMap(bars.size(), 1090));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(out[0].Valid);
    EXPECT_FALSE(out[1].Valid);
    EXPECT_TRUE(out[2].Valid);
    EXPECT_EQ(out[2].Open, 2);
    EXPECT_EQ(out[2].Close, 1.2);
}

// A series over the given values, plotted where the value is not the marker -999.
struct SeriesFixture {
    std::vector<double> values;
    std::vector<std::uint8_t> plotted;
    // The loop reads the member, as v has been moved from. NaN differs from -999 and so counts as
    // plotted, which lets the tests tell a value that is not finite from a bar without a plot.
    explicit SeriesFixture(std::vector<double> v) : values(std::move(v)) {
        for (double x : values) {
            plotted.push_back(x == -999 ? 0 : 1);
        }
    }
    ChartSeries Series() const { return {"ASI", values, plotted}; }
};

std::vector<double> Values(const std::vector<LinePoint>& points) {
    std::vector<double> out;
    for (const LinePoint& p : points) {
        out.push_back(p.Value);
    }
    return out;
}

std::vector<bool> Starts(const std::vector<LinePoint>& points) {
    std::vector<bool> out;
    for (const LinePoint& p : points) {
        out.push_back(p.StartsPiece);
    }
    return out;
}

TEST(AggregateSeries, WithFewBarsEveryValueIsAVertexInItsOwnColumn) {
    const SeriesFixture s({1, 2, 3, 4});
    const std::vector<LinePoint> out = AggregateSeries(s.Series(), ColumnMap(4, 1090));
    EXPECT_EQ(Values(out), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(Starts(out), (std::vector<bool>{true, false, false, false}));
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Fewer bars than columns: each bar has its own column, so the two numbers agree.
        EXPECT_EQ(out[i].Column, i);
    }
}

TEST(AggregateSeries, DenseColumnKeepsFirstLowestHighestLastInBarOrder) {
    // Two columns of five: the spike (100) and the dip (-50) survive, in the order they occur.
    const SeriesFixture s({5, 100, 3, -50, 4, /**/ 7, 7, 7, 7, 7});
    const std::vector<LinePoint> out = AggregateSeries(s.Series(), ColumnMap(10, 2));
    // In the first column only 3 is dropped, being neither first, last, lowest nor highest. In the
    // second all values are equal, so the first and last are enough and no bar is repeated.
    EXPECT_EQ(Values(out), (std::vector<double>{5, 100, -50, 4, 7, 7}));
    // Moving to another column does not start a piece; only a gap does.
    EXPECT_EQ(Starts(out), (std::vector<bool>{true, false, false, false, false, false}));
    EXPECT_EQ(out[3].Column, 0u);
    EXPECT_EQ(out[4].Column, 1u);
}

TEST(AggregateSeries, MissingValuesBreakTheLine) {
    struct Case {
        const char* what;
        std::vector<double> values;
        std::size_t columns;
        std::vector<double> vertices;
        std::vector<bool> starts;
    };
    // A gap is remembered across columns: in 1, 2, NaN | 4, 5, 6 the 4 starts a piece although the
    // NaN belongs to the column before. Inside a column, 1, NaN, 3, 9 gives two pieces, so 3 is
    // kept as the start of the second. Several missing values in a row make one break, and a gap
    // before the first value adds nothing.
    const Case cases[] = {
        {"not plotted", {1, -999, 3, 4}, 1090, {1, 3, 4}, {true, true, false}},
        {"NaN and infinities", {1, NaN, 3, Inf, -Inf, 6}, 1090, {1, 3, 6}, {true, true, true}},
        {"leading gap", {NaN, -999, 3, 4}, 1090, {3, 4}, {true, false}},
        {"gap closing a dense column",
         {1, 2, NaN, /**/ 4, 5, 6},
         2,
         {1, 2, 4, 6},
         {true, false, true, false}},
        {"gap inside a dense column",
         {1, NaN, 3, 9, /**/ 5, 6, 7, 8},
         2,
         {1, 3, 9, 5, 8},
         {true, true, false, false, false}},
        {"only gaps", {NaN, -999, Inf}, 1090, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SeriesFixture s(c.values);
        const std::vector<LinePoint> out = AggregateSeries(s.Series(), ColumnMap(c.values.size(), c.columns));
        EXPECT_EQ(Values(out), c.vertices);
        EXPECT_EQ(Starts(out), c.starts);
    }
}

TEST(AggregateSeries, SeriesShorterThanTheBarsEndsWhereItsValuesEnd) {
    const std::vector<double> values{1, 2, 3, 4, 5};
    const std::vector<std::uint8_t> plotted{1, 1, 1};  // the last two values are not plotted
    // Ten bars, five values and three flags: the shortest decides, and a bar past the end of the
    // flags counts as not plotted.
    const std::vector<LinePoint> out = AggregateSeries({"ASI", values, plotted}, ColumnMap(10, 1090));
    EXPECT_EQ(Values(out), (std::vector<double>{1, 2, 3}));
}

TEST(AggregateSeries, VertexCountStaysBoundedPerColumnWhateverTheGaps) {
    // A million values, every other one missing: still a handful of vertices per column.
    std::vector<double> values(1'000'000);
    std::vector<std::uint8_t> plotted(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = std::sin(static_cast<double>(i) * 0.001);
        // Every plotted value is a piece of its own here. A column holds about 917 bars, so
        // keeping each piece would give some 458 vertices per column.
        plotted[i] = i % 2 == 0 ? 1 : 0;
    }
    const ColumnMap map(values.size(), 1090);
    const std::vector<LinePoint> out = AggregateSeries({"ASI", values, plotted}, map);
    // The limit is 8 * 1090 = 8720 vertices for 500000 plotted values. The lower bound below
    // guards against meeting it by dropping the line.
    EXPECT_LE(out.size(), 8 * map.Columns());
    EXPECT_GE(out.size(), map.Columns());
}

}  // namespace
