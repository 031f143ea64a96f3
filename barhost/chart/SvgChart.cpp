// Layout of the chart: a price pane of candles over a pane of the plotted series, one time axis
// under both, the title above.

#include "SvgChart.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "ColumnAggregation.h"
#include "PaneDrawing.h"
#include "SvgWriter.h"
#include "TimeAxis.h"
#include "ValueAxis.h"

namespace {

using namespace chart;

constexpr double CanvasWidth = 1200;
constexpr double CanvasHeight = 800;
constexpr double MarginLeft = 80;    // value labels and the turned axis names
constexpr double MarginRight = 40;   // the last time label
constexpr double MarginTop = 44;     // the title
constexpr double MarginBottom = 62;  // two lines of time labels
constexpr double PaneGap = 24;       // the legend of the series
constexpr double SeriesPaneHeight = 200;
constexpr double PixelsPerValueTick = 45;
constexpr double MinTimeLabelSpacing = 75;
constexpr std::size_t MaxTitleBytes = 120;  // what fits across the canvas in the title's font

// The visible title cut to what fits across the chart; the document's <title> keeps it whole.
std::string Shortened(const std::string& title) {
    if (title.size() <= MaxTitleBytes) {
        return title;
    }
    std::size_t cut = MaxTitleBytes;
    while (cut > 0 && (static_cast<unsigned char>(title[cut]) & 0xC0u) == 0x80u) {
        --cut;  // not inside a UTF-8 sequence
    }
    return title.substr(0, cut) + "\u2026";
}

void BeginDocument(SvgWriter& svg, const std::string& title) {
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << CanvasWidth
        << "\" height=\"" << CanvasHeight << "\" viewBox=\"0 0 " << CanvasWidth << ' ' << CanvasHeight
        << "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" font-size=\"12\">\n<title>";
    svg.Escaped(title);
    svg << "</title>\n<rect width=\"" << CanvasWidth << "\" height=\"" << CanvasHeight
        << "\" fill=\"#ffffff\"/>\n";
    svg.Label(CanvasWidth / 2, 28, "middle", Shortened(title),
              "font-size=\"16\" font-weight=\"bold\" fill=\"#222\"");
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

int TicksFor(const Frame& frame) { return std::max(2, static_cast<int>(frame.Height / PixelsPerValueTick)); }

void DrawChart(SvgWriter& svg, const ChartData& data) {
    const double plotWidth = CanvasWidth - MarginLeft - MarginRight;
    const double plotHeight = CanvasHeight - MarginTop - MarginBottom;
    if (data.Bars.empty()) {
        DrawMessage(svg, Frame{MarginLeft, MarginTop, plotWidth, plotHeight}, "No data: the input has no bars");
        return;
    }
    const bool hasSeriesPane = !data.Series.empty();
    const Frame prices{MarginLeft, MarginTop, plotWidth,
                       hasSeriesPane ? plotHeight - PaneGap - SeriesPaneHeight : plotHeight};
    const Frame values{MarginLeft, prices.Bottom() + PaneGap, plotWidth, SeriesPaneHeight};

    // One column per pixel at most; with fewer bars each bar gets a wider column of its own.
    const ColumnMap columns(data.Bars.size(), static_cast<std::size_t>(plotWidth));
    const double columnWidth = plotWidth / static_cast<double>(columns.Columns());

    const std::vector<CandleColumn> candles = AggregateCandles(data.Bars, columns);
    Range priceRange;
    for (const CandleColumn& candle : candles) {
        if (candle.Valid) {
            priceRange.Add(std::min({candle.Low, candle.Open, candle.Close}));
            priceRange.Add(std::max({candle.High, candle.Open, candle.Close}));
        }
    }
    std::vector<std::vector<LinePoint>> lines;
    Range valueRange;
    for (const ChartSeries& series : data.Series) {
        lines.push_back(AggregateSeries(series, columns));
        for (const LinePoint& p : lines.back()) {
            valueRange.Add(p.Value);
        }
    }

    // Grids first, the data over them, the borders last.
    const TimeAxis time = MakeTimeAxis(data.Bars, data.HasTime, columns, columnWidth, MinTimeLabelSpacing);
    DrawTimeAxis(svg, time, columns, columnWidth, prices, hasSeriesPane ? values : prices);

    if (priceRange.Empty()) {
        DrawMessage(svg, prices, "No valid prices");
    } else {
        const ValueScale scale = MakeValueScale(priceRange.Low, priceRange.High, TicksFor(prices));
        DrawValueAxis(svg, prices, scale, "price");
        DrawCandles(svg, prices, scale, candles, columnWidth);
    }
    DrawPaneBorder(svg, prices);

    if (hasSeriesPane) {
        if (valueRange.Empty()) {
            DrawMessage(svg, values, "No plotted values");
        } else {
            const ValueScale scale = MakeValueScale(valueRange.Low, valueRange.High, TicksFor(values));
            DrawValueAxis(svg, values, scale, data.Series.size() == 1 ? data.Series.front().Name : "value");
            for (std::size_t i = 0; i < lines.size(); ++i) {
                DrawSeriesLine(svg, values, scale, lines[i], columnWidth, SeriesColour(i));
            }
        }
        DrawLegend(svg, values, data.Series);
        DrawPaneBorder(svg, values);
    }
}

}  // namespace

void WriteSvgChart(std::ostream& out, const ChartData& data) {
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
