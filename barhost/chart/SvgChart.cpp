// Layout and drawing of the chart: a price pane of candles over a pane of the plotted series, one
// time axis under both.

#include "SvgChart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "ColumnAggregation.h"
#include "SvgText.h"
#include "TimeAxis.h"
#include "ValueAxis.h"

namespace {

using namespace chart;

constexpr double CanvasWidth = 1200;
constexpr double CanvasHeight = 800;
constexpr double MarginLeft = 80;    // room for value labels and the rotated axis names
constexpr double MarginRight = 40;   // room for the last time label
constexpr double MarginTop = 44;     // the title
constexpr double MarginBottom = 62;  // two lines of time labels
constexpr double PaneGap = 24;  // holds the legend of the series
constexpr double SeriesPaneHeight = 200;
constexpr double PixelsPerValueTick = 45;
constexpr double MinTimeLabelSpacing = 75;

constexpr std::string_view UpColour = "#1a9850";
constexpr std::string_view DownColour = "#d73027";
constexpr std::string_view WickColour = "#707070";
constexpr std::array<std::string_view, 4> SeriesColours{"#2166ac", "#e08214", "#762a83", "#35978f"};

struct Frame {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    double Right() const { return Left + Width; }
    double Bottom() const { return Top + Height; }
};

// The SVG text being built, with small helpers for the attribute forms used throughout.
class Svg {
public:
    std::string& Text() { return text_; }

    Svg& operator<<(std::string_view s) {
        text_ += s;
        return *this;
    }
    Svg& operator<<(double v) {
        AppendNumber(text_, v);
        return *this;
    }
    // A point as "x,y".
    void Point(double x, double y) {
        AppendNumber(text_, x);
        text_ += ',';
        AppendNumber(text_, y);
    }
    void Label(double x, double y, std::string_view anchor, std::string_view text,
               std::string_view extra = {}) {
        *this << "<text x=\"" << x << "\" y=\"" << y << "\" text-anchor=\"" << anchor << '"';
        if (!extra.empty()) {
            *this << " " << extra;
        }
        *this << ">";
        AppendEscaped(text_, text);
        *this << "</text>\n";
    }
    Svg& operator<<(char c) {
        text_ += c;
        return *this;
    }

private:
    std::string text_;
};

double YOf(const Frame& frame, const ValueScale& scale, double value) {
    return frame.Bottom() - scale.Fraction(value) * frame.Height;
}

void BeginDocument(Svg& svg, const std::string& title) {
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << CanvasWidth
        << "\" height=\"" << CanvasHeight << "\" viewBox=\"0 0 " << CanvasWidth << ' ' << CanvasHeight
        << "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" font-size=\"12\">\n<title>";
    AppendEscaped(svg.Text(), title);
    svg << "</title>\n<rect width=\"" << CanvasWidth << "\" height=\"" << CanvasHeight
        << "\" fill=\"#ffffff\"/>\n";
    svg.Label(CanvasWidth / 2, 28, "middle", title, "font-size=\"16\" font-weight=\"bold\" fill=\"#222\"");
}

void Message(Svg& svg, const Frame& frame, std::string_view text) {
    svg.Label(frame.Left + frame.Width / 2, frame.Top + frame.Height / 2, "middle", text,
              "font-size=\"14\" fill=\"#777\"");
}

void PaneBox(Svg& svg, const Frame& frame) {
    svg << "<rect x=\"" << frame.Left << "\" y=\"" << frame.Top << "\" width=\"" << frame.Width
        << "\" height=\"" << frame.Height << "\" fill=\"none\" stroke=\"#999\" stroke-width=\"1\"/>\n";
}

// Horizontal grid lines, tick labels and the rotated name of the axis.
void ValueAxisOf(Svg& svg, const Frame& frame, const ValueScale& scale, std::string_view name) {
    // Ticks right at the pane's edge would put their labels into the neighbouring pane or the
    // time labels.
    std::vector<double> ticks;
    for (double tick : scale.Ticks) {
        const double y = YOf(frame, scale, tick);
        if (y >= frame.Top + 6 && y <= frame.Bottom() - 6) {
            ticks.push_back(tick);
        }
    }
    svg << "<path fill=\"none\" stroke=\"#e6e6e6\" stroke-width=\"1\" d=\"";
    for (double tick : ticks) {
        svg << 'M';
        svg.Point(frame.Left, YOf(frame, scale, tick));
        svg << 'H' << frame.Right();
    }
    svg << "\"/>\n";
    if (scale.Low < 0 && scale.High > 0) {
        svg << "<path fill=\"none\" stroke=\"#b0b0b0\" stroke-width=\"1\" d=\"M";
        svg.Point(frame.Left, YOf(frame, scale, 0.0));
        svg << 'H' << frame.Right() << "\"/>\n";
    }
    svg << "<g fill=\"#333\">\n";
    for (double tick : ticks) {
        svg.Label(frame.Left - 6, YOf(frame, scale, tick) + 4, "end", FormatTickValue(tick, scale.Step));
    }
    svg << "</g>\n";
    const double x = 16;
    const double y = frame.Top + frame.Height / 2;
    std::string rotate = "fill=\"#333\" font-size=\"13\" transform=\"rotate(-90 ";
    AppendNumber(rotate, x);
    rotate += ' ';
    AppendNumber(rotate, y);
    rotate += ")\"";
    svg.Label(x, y, "middle", name, rotate);
}

double XOfColumn(const Frame& frame, double columnWidth, std::size_t column) {
    return frame.Left + (static_cast<double>(column) + 0.5) * columnWidth;
}

void TimeAxisOf(Svg& svg, const TimeAxis& axis, const ColumnMap& columns, double columnWidth,
                const Frame& top, const Frame& bottom) {
    // Grid lines in each pane, none across the gap between them where the legend is.
    svg << "<path fill=\"none\" stroke=\"#e6e6e6\" stroke-width=\"1\" d=\"";
    for (const TimeTick& tick : axis.Ticks) {
        const double x = XOfColumn(top, columnWidth, columns.ColumnOf(tick.Bar));
        svg << 'M';
        svg.Point(x, top.Top);
        svg << 'V' << top.Bottom();
        if (bottom.Top != top.Top) {
            svg << 'M';
            svg.Point(x, bottom.Top);
            svg << 'V' << bottom.Bottom();
        }
    }
    svg << "\"/>\n<g fill=\"#333\">\n";
    const double y = bottom.Bottom() + 17;
    for (const TimeTick& tick : axis.Ticks) {
        const double x = XOfColumn(top, columnWidth, columns.ColumnOf(tick.Bar));
        svg.Label(x, y, "middle", tick.Label);
        if (!tick.SubLabel.empty()) {
            svg.Label(x, y + 15, "middle", tick.SubLabel, "fill=\"#666\"");
        }
    }
    svg << "</g>\n";
    svg.Label(top.Left - 6, y, "end", axis.Title, "fill=\"#666\" font-style=\"italic\"");
}

void Candles(Svg& svg, const Frame& frame, const ValueScale& scale, const std::vector<CandleColumn>& candles,
             double columnWidth) {
    // Narrow columns get bodies as wide as the column, so that dense charts show no gaps.
    const double bodyWidth = columnWidth < 3 ? columnWidth : std::min(columnWidth * 0.7, 40.0);
    const bool thinWicks = columnWidth >= 2;
    svg << "<path fill=\"none\" stroke=\"" << WickColour << "\" stroke-width=\"" << (thinWicks ? 1.0 : columnWidth)
        << "\" d=\"";
    for (std::size_t c = 0; c < candles.size(); ++c) {
        if (candles[c].Valid) {
            svg << 'M';
            svg.Point(XOfColumn(frame, columnWidth, c), YOf(frame, scale, candles[c].High));
            svg << 'V' << YOf(frame, scale, candles[c].Low);
        }
    }
    svg << "\"/>\n";
    for (const bool up : {true, false}) {
        svg << "<path stroke=\"none\" fill=\"" << (up ? UpColour : DownColour) << "\" d=\"";
        for (std::size_t c = 0; c < candles.size(); ++c) {
            const CandleColumn& candle = candles[c];
            if (!candle.Valid || (candle.Close >= candle.Open) != up) {
                continue;
            }
            double top = YOf(frame, scale, std::max(candle.Open, candle.Close));
            double height = YOf(frame, scale, std::min(candle.Open, candle.Close)) - top;
            if (height < 1) {  // a flat candle still shows as a line
                top -= (1 - height) / 2;
                height = 1;
            }
            svg << 'M';
            svg.Point(XOfColumn(frame, columnWidth, c) - bodyWidth / 2, top);
            svg << 'h' << bodyWidth << 'v' << height << 'h' << -bodyWidth << 'z';
        }
        svg << "\"/>\n";
    }
}

void SeriesLine(Svg& svg, const Frame& frame, const ValueScale& scale, const std::vector<LinePoint>& points,
                double columnWidth, std::string_view colour) {
    svg << "<path fill=\"none\" stroke=\"" << colour
        << "\" stroke-width=\"1.3\" stroke-linejoin=\"round\" stroke-linecap=\"round\" d=\"";
    for (std::size_t i = 0; i < points.size(); ++i) {
        const LinePoint& p = points[i];
        svg << (p.StartsPiece ? 'M' : 'L');
        svg.Point(XOfColumn(frame, columnWidth, p.Column), YOf(frame, scale, p.Value));
        const bool alone = p.StartsPiece && (i + 1 == points.size() || points[i + 1].StartsPiece);
        if (alone) {
            svg << "h0";  // a value between gaps shows as a dot
        }
    }
    svg << "\"/>\n";
}

// Room for one legend entry: the swatch and the name at about 7.5 pixels a character.
double LegendEntryWidth(const ChartSeries& series) {
    return 34 + 7.5 * static_cast<double>(series.Name.size());
}

// The names of the series, in the gap above their pane, where no data can run under them.
void Legend(Svg& svg, const Frame& frame, const std::vector<ChartSeries>& series) {
    double x = frame.Left + 2;
    const double y = frame.Top - 6;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const std::string_view colour = SeriesColours[i % SeriesColours.size()];
        svg << "<path stroke=\"" << colour << "\" stroke-width=\"2\" d=\"M";
        svg.Point(x, y - 4);
        svg << "h16\"/>\n";
        svg.Label(x + 20, y, "start", series[i].Name, "fill=\"#222\"");
        x += LegendEntryWidth(series[i]);
    }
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

void DrawChart(Svg& svg, const ChartData& data) {
    const double plotWidth = CanvasWidth - MarginLeft - MarginRight;
    const double plotHeight = CanvasHeight - MarginTop - MarginBottom;
    const bool hasSeriesPane = !data.Series.empty();
    const Frame prices{MarginLeft, MarginTop, plotWidth,
                       hasSeriesPane ? plotHeight - PaneGap - SeriesPaneHeight : plotHeight};
    const Frame values{MarginLeft, prices.Bottom() + PaneGap, plotWidth, SeriesPaneHeight};
    const Frame& lowest = hasSeriesPane ? values : prices;

    if (data.Bars.empty()) {
        Message(svg, Frame{MarginLeft, MarginTop, plotWidth, plotHeight}, "No data: the input has no bars");
        return;
    }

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

    // Grids first, then the data over them, then frames and labels on top.
    const TimeAxis time = MakeTimeAxis(data.Bars, data.HasTime, columns, columnWidth, MinTimeLabelSpacing);
    TimeAxisOf(svg, time, columns, columnWidth, prices, lowest);

    if (priceRange.Empty()) {
        Message(svg, prices, "No valid prices");
    } else {
        const ValueScale scale = MakeValueScale(priceRange.Low, priceRange.High, TicksFor(prices));
        ValueAxisOf(svg, prices, scale, "price");
        Candles(svg, prices, scale, candles, columnWidth);
    }
    PaneBox(svg, prices);

    if (hasSeriesPane) {
        const std::string name =
            data.Series.size() == 1 ? std::string(data.Series.front().Name) : std::string("value");
        if (valueRange.Empty()) {
            Message(svg, values, "No plotted values");
        } else {
            const ValueScale scale = MakeValueScale(valueRange.Low, valueRange.High, TicksFor(values));
            ValueAxisOf(svg, values, scale, name);
            for (std::size_t i = 0; i < lines.size(); ++i) {
                SeriesLine(svg, values, scale, lines[i], columnWidth, SeriesColours[i % SeriesColours.size()]);
            }
        }
        Legend(svg, values, data.Series);
        PaneBox(svg, values);
    }
}

}  // namespace

void WriteSvgChart(std::ostream& out, const ChartData& data) {
    Svg svg;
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
