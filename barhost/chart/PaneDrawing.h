// Drawing the parts of the chart into their frames: value and time axes, candles, series lines.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "chart/ChartData.h"
#include "chart/ColumnAggregation.h"
#include "chart/SvgWriter.h"
#include "chart/TimeAxis.h"
#include "chart/ValueAxis.h"

namespace chart {

// A rectangle of the canvas, in pixels from its top left corner.
struct Frame {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    double Right() const { return Left + Width; }
    double Bottom() const { return Top + Height; }
};

// Colour of the series at this index.
std::string_view SeriesColour(std::size_t index);

// A short note in the middle of a frame, for a pane with nothing to draw.
void DrawMessage(SvgWriter& svg, const Frame& frame, std::string_view text);
void DrawPaneBorder(SvgWriter& svg, const Frame& frame);

// The turned axis names beside the value labels: their font size, and where they go.
inline constexpr double AxisNameFontSize = 13;
inline constexpr double AxisNameBaseline = 16;  // x of the turned names' baseline
inline constexpr double LabelGap = 6;           // between a label and its pane, or the next label

// Width of the widest tick label of a value scale.
double WidestValueLabel(const ValueScale& scale);
// The least left margin that holds the turned axis names and value labels this wide side by side.
double LeftMarginFor(double widestValueLabel);

// Horizontal grid lines and tick labels of a pane, and the axis name turned along its left edge,
// shortened to the pane's height.
void DrawValueAxis(SvgWriter& svg, const Frame& frame, const ValueScale& scale, std::string_view name);

// Vertical grid lines through both panes (top and bottom may be the same frame), the time labels
// under the bottom one (kept inside the canvas, canvasWidth wide) and the axis title in a row of its
// own under the labels, centred under the panes.
void DrawTimeAxis(SvgWriter& svg, const TimeAxis& axis, const ColumnMap& columns, double columnWidth,
                  const Frame& top, const Frame& bottom, double canvasWidth);
// Baselines of the time labels, their context line and the axis title, below the bottom pane.
inline constexpr double TimeLabelDrop = 17;
inline constexpr double TimeSubLabelDrop = 32;
inline constexpr double TimeTitleDrop = 50;

// One candle per column: a wick from high to low, a body from open to close in the up or down colour.
void DrawCandles(SvgWriter& svg, const Frame& frame, const ValueScale& scale,
                 const std::vector<CandleColumn>& candles, double columnWidth);

// The line through a series' points; a point with gaps on both sides (a single bar, say) gets a
// round marker of MarkerRadius, as a line of no length would hardly show.
inline constexpr double MarkerRadius = 3.5;
void DrawSeriesLine(SvgWriter& svg, const Frame& frame, const ValueScale& scale,
                    const std::vector<LinePoint>& points, double columnWidth, std::string_view colour);

// The names of the series in their colours, in the gap above their pane where no data runs.
void DrawLegend(SvgWriter& svg, const Frame& frame, const std::vector<ChartSeries>& series);

}  // namespace chart
