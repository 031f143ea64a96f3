// The looks both charts share, the SVG and the interactive HTML one: colours (the light ones; the
// HTML chart has dark ones of its own for a dark colour scheme) and the spacing of labels and panes.
#pragma once

#include <array>
#include <string_view>

namespace chart {

inline constexpr std::string_view UpColour = "#1a9850";
inline constexpr std::string_view DownColour = "#d73027";
// Grey wicks keep the bodies' colours apart from the wicks even where columns are one pixel wide.
inline constexpr std::string_view WickColour = "#707070";
inline constexpr std::string_view GridColour = "#e6e6e6";
inline constexpr std::string_view DayColour = "#b8b8b8";
inline constexpr std::array<std::string_view, 4> Palette{"#2166ac", "#e08214", "#762a83", "#35978f"};

// The SVG's width, and the widest the HTML chart's title is shown before it is shortened.
inline constexpr double CanvasWidth = 1200;
inline constexpr double PaneGap = 24;  // the legend of the series
inline constexpr double SeriesPaneHeight = 200;
inline constexpr double TitleFontSize = 16;
inline constexpr double TitleSideRoom = 20;

}  // namespace chart
