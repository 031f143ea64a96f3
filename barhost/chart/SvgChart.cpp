// Layout of the chart: a price pane of candles over a pane of the plotted series, one time axis
// under both, the title above.

#include "chart/SvgChart.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "chart/ChartStyle.h"
#include "chart/ColumnAggregation.h"
#include "chart/PaneDrawing.h"
#include "chart/SvgText.h"
#include "chart/SvgWriter.h"
#include "chart/TextMetrics.h"
#include "chart/TimeAxis.h"
#include "chart/ValueAxis.h"

namespace {

using namespace chart;

constexpr double CanvasHeight = 800;
constexpr double MinMarginLeft = 80;  // value labels and the turned axis names; wider for wide labels
constexpr double MarginRight = 40;    // the last time label
constexpr double MarginTop = 44;      // the title
constexpr double MarginBottom = 66;   // two lines of time labels and the axis title
constexpr double TitleBaseline = 28;

void BeginDocument(SvgWriter& svg, const std::string& title) {
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << CanvasWidth
        << "\" height=\"" << CanvasHeight << "\" viewBox=\"0 0 " << CanvasWidth << ' ' << CanvasHeight
        << "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" font-size=\"" << LabelFontSize
        << "\">\n<title>";
    svg.Escaped(title);
    svg << "</title>\n<rect width=\"" << CanvasWidth << "\" height=\"" << CanvasHeight
        << "\" fill=\"#ffffff\"/>\n";
    // The whole title stays in <title>; the one shown is shortened to the canvas.
    std::string attributes = "font-size=\"";
    AppendNumber(attributes, TitleFontSize);
    attributes += "\" font-weight=\"bold\" fill=\"#222\"";
    svg.Label(CanvasWidth / 2, TitleBaseline, "middle",
              FitText(title, CanvasWidth - 2 * TitleSideRoom, TitleFontSize, true), attributes);
}

struct Range {
    double Low = std::numeric_limits<double>::infinity();
    double High = -std::numeric_limits<double>::infinity();
    bool Empty() const { return !(Low <= High); }
    void Add(double v) {
        Low = std::min(Low, v);
        High = std::max(High, v);
    }
};

// Candles and series lines gathered into the columns of a plot this wide.
struct Aggregated {
    ColumnMap Columns;
    double ColumnWidth;
    std::vector<CandleColumn> Candles;
    std::vector<std::vector<LinePoint>> Lines;
};

Aggregated Aggregate(const ChartData& data, double plotWidth) {
    // One column per pixel at most; with fewer bars each bar gets a wider column of its own.
    ColumnMap columns(data.Bars.size(), static_cast<std::size_t>(plotWidth));
    Aggregated a{columns,
                 plotWidth / static_cast<double>(columns.Columns()),
                 AggregateCandles(data.Bars, columns),
                 {}};
    for (const ChartSeries& series : data.Series) {
        a.Lines.push_back(AggregateSeries(series, columns));
    }
    return a;
}

void DrawChart(SvgWriter& svg, const ChartData& data) {
    const double plotHeight = CanvasHeight - MarginTop - MarginBottom;
    if (data.Bars.empty()) {
        DrawMessage(svg,
                    Frame{MinMarginLeft, MarginTop, CanvasWidth - MinMarginLeft - MarginRight, plotHeight},
                    "No data: the input has no bars");
        return;
    }
    const bool hasSeriesPane = !data.Series.empty();
    const double pricesHeight = hasSeriesPane ? plotHeight - PaneGap - SeriesPaneHeight : plotHeight;

    // Aggregation keeps every column's extremes, so the ranges do not depend on the plot's width,
    // which the value labels' width decides.
    Aggregated a = Aggregate(data, CanvasWidth - MinMarginLeft - MarginRight);
    Range priceRange;
    for (const CandleColumn& candle : a.Candles) {
        if (candle.Valid) {
            priceRange.Add(std::min({candle.Low, candle.Open, candle.Close}));
            priceRange.Add(std::max({candle.High, candle.Open, candle.Close}));
        }
    }
    Range valueRange;
    for (const std::vector<LinePoint>& line : a.Lines) {
        for (const LinePoint& p : line) {
            valueRange.Add(p.Value);
        }
    }
    const auto scaleFor = [](const Range& range, double height) {
        return range.Empty() ? std::optional<ValueScale>() : MakeValueScale(range.Low, range.High, height);
    };
    const std::optional<ValueScale> priceScale = scaleFor(priceRange, pricesHeight);
    const std::optional<ValueScale> valueScale =
        hasSeriesPane ? scaleFor(valueRange, SeriesPaneHeight) : std::nullopt;
    double widest = 0;
    for (const std::optional<ValueScale>& scale : {priceScale, valueScale}) {
        widest = std::max(widest, scale ? WidestValueLabel(*scale) : 0.0);
    }
    const double marginLeft = std::max(MinMarginLeft, LeftMarginFor(widest));
    const double plotWidth = CanvasWidth - marginLeft - MarginRight;
    if (marginLeft != MinMarginLeft) {
        a = Aggregate(data, plotWidth);
    }
    const Frame prices{marginLeft, MarginTop, plotWidth, pricesHeight};
    const Frame values{marginLeft, prices.Bottom() + PaneGap, plotWidth, SeriesPaneHeight};

    // Grids first, the data over them, the borders last.
    const std::vector<std::int64_t> times =
        AxisTimes({data.Bars, data.HasTime, data.ClockTimes, data.ClockName});
    const double pixelsPerBar = plotWidth / static_cast<double>(data.Bars.size());
    const TimeAxis time =
        MakeTimeAxis(times, data.Bars.size(), data.ClockName, 0, data.Bars.size(), pixelsPerBar);
    DrawTimeAxis(svg, time, a.Columns, a.ColumnWidth, prices, hasSeriesPane ? values : prices, CanvasWidth);

    if (!priceScale) {
        DrawMessage(svg, prices, "No valid prices");
    } else {
        DrawValueAxis(svg, prices, *priceScale, "price");
        DrawCandles(svg, prices, *priceScale, a.Candles, a.ColumnWidth);
    }
    DrawPaneBorder(svg, prices);

    if (hasSeriesPane) {
        if (!valueScale) {
            // Values plotted but none finite say so: a blank pane would look like nothing plotted.
            const bool plotted =
                std::any_of(data.Series.begin(), data.Series.end(), [&](const ChartSeries& s) {
                    const std::size_t known = KnownBars(s, data.Bars.size());
                    return std::find(s.Plotted.begin(),
                                     s.Plotted.begin() + static_cast<std::ptrdiff_t>(known),
                                     1) != s.Plotted.begin() + static_cast<std::ptrdiff_t>(known);
                });
            DrawMessage(svg, values,
                        plotted ? "No finite values: those plotted here are infinite or not numbers"
                                : "No plotted values");
        } else {
            DrawValueAxis(svg, values, *valueScale,
                          data.Series.size() == 1 ? data.Series.front().Name : "value");
            for (std::size_t i = 0; i < a.Lines.size(); ++i) {
                DrawSeriesLine(svg, values, *valueScale, a.Lines[i], a.ColumnWidth, SeriesColour(i));
            }
        }
        DrawLegend(svg, values, data.Series);
        DrawPaneBorder(svg, values);
    }
}

}  // namespace

void WriteSvgChart(std::ostream& out, const ChartData& data) {
    if (!data.ClockTimes.empty() && data.ClockTimes.size() != data.Bars.size()) {
        throw std::invalid_argument("the chart needs one clock time per bar");
    }
    // The whole document is built first (its size is bounded by the canvas, not by the bars), so
    // nothing but the stream can fail once writing has begun, and that failure is reported.
    SvgWriter svg;
    BeginDocument(svg, data.Title);
    DrawChart(svg, data);
    svg << "</svg>\n";
    const std::string& text = svg.Text();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) {
        throw std::runtime_error("could not write the chart");
    }
}
