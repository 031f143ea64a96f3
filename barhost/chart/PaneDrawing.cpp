/*
 * Writes the chart's panes as SVG elements, each function appending to the same writer, so what is
 * drawn later covers what was drawn earlier. Values become heights through a ValueScale and
 * columns become centres through one shared formula, which keeps grid lines, candles and series
 * lines aligned as long as callers pass the same frame, scale and column width. Marks of one
 * colour are gathered into a single path to keep the element count low.
 */
#include "chart/PaneDrawing.h"

#include <algorithm>
#include <array>
#include <string>

#include "chart/ChartStyle.h"
#include "chart/SvgText.h"
#include "chart/TextMetrics.h"

namespace chart {

namespace {

// SVG's y grows downwards, so the fraction is taken off the bottom edge and greater fractions lie
// higher.
double YOf(const Frame& frame, const ValueScale& scale, double value) {
    return frame.Bottom() - scale.Fraction(value) * frame.Height;
}

// The half puts x at the column's centre: with Left 50 and columns 10 wide, column 0 is at 55.
double XOfColumn(const Frame& frame, double columnWidth, std::size_t column) {
    return frame.Left + (static_cast<double>(column) + 0.5) * columnWidth;
}

// A legend entry: the swatch, the gap after it, and the gap before the next entry.
constexpr double SwatchWidth = 16;
constexpr double SwatchGap = 4;
constexpr double EntryGap = 14;

}  // namespace

// Colours repeat once the palette is used up. DrawLegend colours by position in its list, so a
// line matches its entry only if drawn in the colour of that same index.
std::string_view SeriesColour(std::size_t index) { return Palette[index % Palette.size()]; }

void DrawMessage(SvgWriter& svg, const Frame& frame, std::string_view text) {
    svg.Label(frame.Left + frame.Width / 2, frame.Top + frame.Height / 2, "middle", text,
              "font-size=\"14\" fill=\"#777\"");
}

void DrawPaneBorder(SvgWriter& svg, const Frame& frame) {
    svg << "<rect x=\"" << frame.Left << "\" y=\"" << frame.Top << "\" width=\"" << frame.Width
        << "\" height=\"" << frame.Height << "\" fill=\"none\" stroke=\"#999\" stroke-width=\"1\"/>\n";
}

// Measures the same text at the same font size as DrawValueAxis labels with, so the margin made
// from it fits. A scale without ticks gives 0.
double WidestValueLabel(const ValueScale& scale) {
    double widest = 0;
    for (double tick : scale.Ticks) {
        widest = std::max(widest, TextWidth(FormatTickValue(tick, scale.Step), LabelFontSize));
    }
    return widest;
}

// Adds up the space from the canvas edge rightwards, as DrawValueAxis fills it: a label 40 wide
// needs 16 + 6 + 40 + 6 = 68 pixels plus the descent.
double LeftMarginFor(double widestValueLabel) {
    // The turned name's descent reaches right of its baseline.
    return AxisNameBaseline + Descent * AxisNameFontSize + LabelGap + widestValueLabel + LabelGap;
}

void DrawValueAxis(SvgWriter& svg, const Frame& frame, const ValueScale& scale, std::string_view name) {
    const std::vector<double>& ticks = scale.Ticks;
    svg << "<path fill=\"none\" stroke=\"" << GridColour << "\" stroke-width=\"1\" d=\"";
    for (double tick : ticks) {
        svg << 'M';
        svg.Point(frame.Left, YOf(frame, scale, tick));
        svg << 'H' << frame.Right();
    }
    svg << "\"/>\n";
    // Drawn after the grid so that it covers a grid line at zero. A zero at either end of the
    // scale gets no line of its own.
    if (scale.Low < 0 && scale.High > 0) {  // the zero line stands out
        svg << "<path fill=\"none\" stroke=\"#b0b0b0\" stroke-width=\"1\" d=\"M";
        svg.Point(frame.Left, YOf(frame, scale, 0.0));
        svg << 'H' << frame.Right() << "\"/>\n";
    }
    svg << "<g fill=\"#333\">\n";
    for (double tick : ticks) {
        // Label's y is the text's baseline; 4 pixels lower, the digits sit about level with their
        // grid line.
        svg.Label(frame.Left - LabelGap, YOf(frame, scale, tick) + 4, "end",
                  FormatTickValue(tick, scale.Step));
    }
    svg << "</g>\n";

    // The name is rotated about its own anchor point, so it stays centred on the pane's height
    // while reading upwards. Its length then runs vertically, which is why it is fitted to the
    // height and not to a width.
    const double x = AxisNameBaseline;
    const double y = frame.Top + frame.Height / 2;
    std::string turned = "fill=\"#333\" font-size=\"";
    AppendNumber(turned, AxisNameFontSize);
    turned += "\" transform=\"rotate(-90 ";
    AppendNumber(turned, x);
    turned += ' ';
    AppendNumber(turned, y);
    turned += ")\"";
    svg.Label(x, y, "middle", FitText(name, frame.Height, AxisNameFontSize), turned);
}

// The x of every grid line and tick label comes from the top frame, so both frames must share
// their Left for the lines to meet the data in the bottom one.
void DrawTimeAxis(SvgWriter& svg, const TimeAxis& axis, const ColumnMap& columns, double columnWidth,
                  const Frame& top, const Frame& bottom, double canvasWidth) {
    // Vertical lines in each pane, none across the gap between them where the legend is.
    const auto lineAt = [&](double x) {
        svg << 'M';
        svg.Point(x, top.Top);
        svg << 'V' << top.Bottom();
        // With one frame passed for both panes, a second segment would only draw the same line
        // again.
        if (bottom.Top != top.Top) {
            svg << 'M';
            svg.Point(x, bottom.Top);
            svg << 'V' << bottom.Bottom();
        }
    };
    if (!axis.DayStarts.empty()) {
        // Between the last bar of a day and the first of the next.
        svg << "<path class=\"day\" fill=\"none\" stroke=\"" << DayColour
            << "\" stroke-width=\"1\" stroke-dasharray=\"4,3\" d=\"";
        for (std::size_t bar : axis.DayStarts) {
            // This is the column's left edge, not its centre: with Left 50 and columns 10 wide, a
            // day starting in column 3 gets its line at 80, while a tick there stands at 85.
            lineAt(top.Left + static_cast<double>(columns.ColumnOf(bar)) * columnWidth);
        }
        svg << "\"/>\n";
    }
    svg << "<path fill=\"none\" stroke=\"" << GridColour << "\" stroke-width=\"1\" d=\"";
    for (const TimeTick& tick : axis.Ticks) {
        lineAt(XOfColumn(top, columnWidth, columns.ColumnOf(tick.Bar)));
    }
    svg << "\"/>\n<g fill=\"#333\">\n";
    // A label at the very edge of the panes is moved in just far enough to stay on the canvas.
    const auto centre = [&](double x, std::string_view text) {
        const double half = TextWidth(text, LabelFontSize) / 2;
        // On a canvas 800 wide, a label 40 wide is held between 26 and 774. The inner max keeps
        // the upper bound from falling below the lower, which std::clamp does not allow; a label
        // too wide for the canvas then starts at the left gap.
        return std::clamp(x, LabelGap + half, std::max(LabelGap + half, canvasWidth - LabelGap - half));
    };
    for (const TimeTick& tick : axis.Ticks) {
        const double x = XOfColumn(top, columnWidth, columns.ColumnOf(tick.Bar));
        svg.Label(centre(x, tick.Label), bottom.Bottom() + TimeLabelDrop, "middle", tick.Label);
        if (!tick.SubLabel.empty()) {
            svg.Label(centre(x, tick.SubLabel), bottom.Bottom() + TimeSubLabelDrop, "middle", tick.SubLabel,
                      "fill=\"#666\"");
        }
    }
    svg << "</g>\n";
    svg.Label(bottom.Left + bottom.Width / 2, bottom.Bottom() + TimeTitleDrop, "middle",
              FitText(axis.Title, bottom.Width, LabelFontSize), "fill=\"#666\" font-style=\"italic\"");
}

void DrawCandles(SvgWriter& svg, const Frame& frame, const ValueScale& scale,
                 const std::vector<CandleColumn>& candles, double columnWidth) {
    // Narrow columns get bodies and wicks as wide as the column, so that dense charts show no gaps.
    const double bodyWidth = columnWidth < 3 ? columnWidth : std::min(columnWidth * 0.7, 40.0);
    // A column of 2.5 gets a body of 2.5 and a wick of 1, one of 10 a body of 7, and one of 100
    // the capped body of 40.
    const double wickWidth = columnWidth < 2 ? columnWidth : 1.0;
    // All wicks in one path and the bodies in one path per colour keep the document small.
    svg << "<path fill=\"none\" stroke=\"" << WickColour << "\" stroke-width=\"" << wickWidth << "\" d=\"";
    // The index is the column itself, so an invalid candle leaves its place empty and the others
    // do not move up.
    for (std::size_t c = 0; c < candles.size(); ++c) {
        if (candles[c].Valid) {
            svg << 'M';
            svg.Point(XOfColumn(frame, columnWidth, c), YOf(frame, scale, candles[c].High));
            svg << 'V' << YOf(frame, scale, candles[c].Low);
        }
    }
    svg << "\"/>\n";
    // Bodies come after the wicks and cover their middle part. A close equal to the open counts as
    // up.
    for (const bool up : {true, false}) {
        svg << "<path stroke=\"none\" fill=\"" << (up ? UpColour : DownColour) << "\" d=\"";
        for (std::size_t c = 0; c < candles.size(); ++c) {
            const CandleColumn& candle = candles[c];
            if (!candle.Valid || (candle.Close >= candle.Open) != up) {
                continue;
            }
            // The greater price has the smaller y, so measuring from it gives a height that is not
            // negative.
            double top = YOf(frame, scale, std::max(candle.Open, candle.Close));
            double height = YOf(frame, scale, std::min(candle.Open, candle.Close)) - top;
            if (height < 1) {  // a flat candle still shows, as a line
                // Half the missing height goes above, so the candle stays centred on its price: a
                // height of 0.2 moves top up by 0.4.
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

void DrawSeriesLine(SvgWriter& svg, const Frame& frame, const ValueScale& scale,
                    const std::vector<LinePoint>& points, double columnWidth, std::string_view colour) {
    const auto alone = [&](std::size_t i) {
        // A piece of one point starts at i and is followed by another start or the end. The size
        // check must come first, as it keeps points[i + 1] within the vector.
        return points[i].StartsPiece && (i + 1 == points.size() || points[i + 1].StartsPiece);
    };
    svg << "<path fill=\"none\" stroke=\"" << colour
        << "\" stroke-width=\"1.3\" stroke-linejoin=\"round\" stroke-linecap=\"round\" d=\"";
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!alone(i)) {
            // Path data must begin with a move, so the first point has to start a piece. Each
            // later start lifts the pen and leaves the gap open.
            svg << (points[i].StartsPiece ? 'M' : 'L');
            svg.Point(XOfColumn(frame, columnWidth, points[i].Column), YOf(frame, scale, points[i].Value));
        }
    }
    svg << "\"/>\n";
    // The markers: round caps of zero-length strokes, all in one path.
    bool any = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!alone(i)) {
            continue;
        }
        // The path is opened at the first lone point, so a series without any adds no marker
        // element; the same flag decides whether to close it.
        if (!any) {
            svg << "<path class=\"marker\" fill=\"none\" stroke=\"" << colour << "\" stroke-width=\""
                << 2 * MarkerRadius << "\" stroke-linecap=\"round\" d=\"";
            any = true;
        }
        svg << 'M';
        svg.Point(XOfColumn(frame, columnWidth, points[i].Column), YOf(frame, scale, points[i].Value));
        svg << "h0";
    }
    if (any) {
        svg << "\"/>\n";
    }
}

void DrawLegend(SvgWriter& svg, const Frame& frame, const std::vector<ChartSeries>& series) {
    double x = frame.Left + 2;
    const double y = frame.Top - 6;
    for (std::size_t i = 0; i < series.size(); ++i) {
        // Names are shortened to the room left across the pane; entries with no room left are not drawn.
        const double room = frame.Right() - x - SwatchWidth - SwatchGap;
        // An entry needs room for at least one wide letter and an ellipsis. Room only shrinks as x
        // advances, so the first entry that fails ends the legend.
        if (room < TextWidth("M\u2026", LabelFontSize)) {
            break;
        }
        const std::string name = FitText(series[i].Name, room, LabelFontSize);
        svg << "<path stroke=\"" << SeriesColour(i) << "\" stroke-width=\"2\" d=\"M";
        svg.Point(x, y - 4);
        svg << 'h' << SwatchWidth << "\"/>\n";
        svg.Label(x + SwatchWidth + SwatchGap, y, "start", name, "fill=\"#222\"");
        // The shortened name's width counts here, not the full one's: a name drawn 50 wide moves x
        // on by 16 + 4 + 50 + 14 = 84.
        x += SwatchWidth + SwatchGap + TextWidth(name, LabelFontSize) + EntryGap;
    }
}

}  // namespace chart
