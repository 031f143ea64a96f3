/*
 * Builds the text of one JSON object by hand, first the time levels as an array of pairs, then a
 * flat run of named numbers taken from the constants the C++ drawing code uses.
 */
#include "chart/ChartRules.h"

#include <utility>

#include "chart/ChartStyle.h"
#include "chart/JsonText.h"
#include "chart/PaneDrawing.h"
#include "chart/TextMetrics.h"
#include "chart/TimeAxis.h"
#include "chart/ValueAxis.h"

namespace chart {

// Settings in HtmlChart.cpp appends the result unchanged as the value of "rules", so it must be a
// complete JSON value by itself.
std::string ChartRulesJson() {
    std::string json = "{\"timeLevels\":[";
    for (std::size_t i = 0; i < TimeLevels.size(); ++i) {
        const TimeLevel& level = TimeLevels[i];
        json += i == 0 ? "[\"" : ",[\"";
        // The last case takes every unit not tested before it, so a new TimeUnit needs a test here
        // or it goes out as "year".
        json += level.Unit == TimeUnit::Second  ? "second"
                : level.Unit == TimeUnit::Week  ? "week"
                : level.Unit == TimeUnit::Month ? "month"
                                                : "year";
        // A level of 60 seconds, for example, becomes ["second",60].
        json += "\"," + std::to_string(level.Count) + "]";
    }
    json += "]";
    const std::pair<const char*, double> numbers[] = {
        {"minuteLevel", static_cast<double>(MinuteLevel)},
        {"dayLevel", static_cast<double>(DayLevel)},
        {"monthLevel", static_cast<double>(MonthLevel)},
        {"yearLevel", static_cast<double>(YearLevel)},
        {"timeLabelGap", TimeLabelGap},
        {"minDaySpacing", MinDaySpacing},
        {"pixelsPerValueTick", PixelsPerValueTick},
        {"edgeClearance", EdgeClearance},
        {"paneGap", PaneGap},
        {"seriesPaneHeight", SeriesPaneHeight},
        {"markerRadius", MarkerRadius},
        {"labelFontSize", LabelFontSize},
        {"axisNameFontSize", AxisNameFontSize},
        {"axisNameBaseline", AxisNameBaseline},
        {"labelGap", LabelGap},
        {"timeLabelDrop", TimeLabelDrop},
        {"timeSubLabelDrop", TimeSubLabelDrop},
        {"timeTitleDrop", TimeTitleDrop},
        {"descent", Descent},
    };
    // Each entry can bring its own leading comma because timeLevels is already written; names go
    // in unescaped, so they must hold no quote or backslash.
    for (const auto& [name, value] : numbers) {
        json += ",\"";
        json += name;
        json += "\":";
        AppendJsonNumber(json, value);
    }
    json += "}";
    return json;
}

}  // namespace chart
