// How wide text comes out in the chart's sans-serif font, estimated without the font: the layout
// keeps labels apart and inside the canvas by these widths.
#pragma once

#include <string>
#include <string_view>

namespace chart {

// The document's font size, that of every label without one of its own.
inline constexpr double LabelFontSize = 12;

// Text a little above its baseline and below it, as fractions of the font size.
inline constexpr double Ascent = 0.78;
inline constexpr double Descent = 0.24;

// Width in pixels of one line of text at this font size. Errs on the wide side for the usual
// sans-serif fonts, so that labels laid out by it do not touch.
double TextWidth(std::string_view text, double fontSize, bool bold = false);

// The text as it stands if it fits in maxWidth pixels; otherwise cut between characters and ended
// with an ellipsis, so that the whole fits.
std::string FitText(std::string_view text, double maxWidth, double fontSize, bool bold = false);

}  // namespace chart
