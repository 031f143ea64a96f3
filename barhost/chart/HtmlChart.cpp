// The HTML document: head with the styles, the title shortened as the SVG's is, the data blocks, the
// settings the script takes from the C++ side of the chart, and the script last.

#include "chart/HtmlChart.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "chart/ChartRules.h"
#include "chart/ChartStyle.h"
#include "chart/HtmlAssets.h"
#include "chart/HtmlData.h"
#include "chart/HtmlDataBlocks.h"
#include "chart/JsonText.h"
#include "chart/LoneExtremes.h"
#include "chart/PaneDrawing.h"
#include "chart/SvgText.h"
#include "chart/TextMetrics.h"

namespace {

using namespace chart;

// What the script takes from here: the sizes, names and colours, the forms of the data, and the
// rules the C++ side shares with it.
std::string Settings(const ChartData& data, const HtmlData& forms) {
    std::string json = "{\"bars\":" + std::to_string(data.Bars.size());
    json += ",\"hasTime\":";
    json += data.HasTime ? "true" : "false";
    json += ",\"clock\":";
    AppendJsonString(json, data.ClockName);
    json += ",\"series\":[";
    for (std::size_t i = 0; i < data.Series.size(); ++i) {
        json += i == 0 ? "{\"name\":" : ",{\"name\":";
        AppendJsonString(json, data.Series[i].Name);
        json += ",\"colour\":";
        AppendJsonString(json, SeriesColour(i));
        json += "}";
    }
    // What stretches the price scale, and the bars where it is, for the page to say while one of them
    // is on show.
    const std::vector<LoneExtreme> lone = LoneExtremes(data.Bars);
    json += "],\"note\":";
    AppendJsonString(json, LoneExtremesNote(data, lone));
    json += ",\"lone\":[";
    for (std::size_t i = 0; i < std::min<std::size_t>(lone.size(), 1000); ++i) {
        json += (i == 0 ? "" : ",") + std::to_string(lone[i].Bar);
    }
    json += "]";
    json += ",\"data\":" + forms.Forms;
    json += ",\"rules\":" + ChartRulesJson() + "}";
    return json;
}

// The light colours are the SVG's; the style sheet has the dark ones.
std::string LightColours() {
    std::string css = ":root{--up:";
    css += UpColour;
    css += ";--down:";
    css += DownColour;
    css += ";--wick:";
    css += WickColour;
    css += ";--grid:";
    css += GridColour;
    css += ";--day:";
    css += DayColour;
    css += "}\n";
    return css;
}

constexpr std::string_view Keys = "Wheel or pinch: zoom \u00b7 drag: pan \u00b7 Shift+drag: zoom to a range "
                                  "\u00b7 drag a scale: stretch it "
                                  "\u00b7 tap, \u2190 \u2192: crosshair \u00b7 \u2191 \u2193: zoom \u00b7 "
                                  "Shift+\u2190 \u2192: pan \u00b7 L, "
                                  "P, A: log, %, fitted scale \u00b7 0 or double-click: all";

// The legend's fields, which the script fills: the bar's time and prices, each series' value, names
// isolated so that a name in another direction (or with an override in it) cannot reorder what follows;
// then the tools beside it.
void AppendLegendAndTools(std::string& out, const ChartData& data) {
    out += "<div id=\"chart-bar\"><div id=\"chart-legend\">";
    const auto field = [&out](std::string_view id, std::string_view name) {
        out += "<span class=\"chart-field\" data-field=\"";
        out += id;
        out += "\">";
        if (!name.empty()) {
            out += "<bdi>";
            AppendEscaped(out, name);
            out += "</bdi>";
        }
        out += "<span class=\"chart-value\"></span></span>";
    };
    field("time", "");
    for (const auto& [id, name] : {std::pair{"open", "O"}, {"high", "H"}, {"low", "L"}, {"close", "C"}}) {
        field(id, name);
    }
    for (std::size_t i = 0; i < data.Series.size(); ++i) {
        field("series-" + std::to_string(i), data.Series[i].Name);
    }
    out +=
        "</div>\n"
        "<div id=\"chart-tools\" role=\"toolbar\" aria-label=\"Price scale and export\">"
        "<button type=\"button\" data-scale=\"linear\" title=\"Linear price scale\">Lin</button>"
        "<button type=\"button\" data-scale=\"log\" title=\"Logarithmic price scale (L)\">Log</button>"
        "<button type=\"button\" data-scale=\"percent\" title=\"Prices in percent of the first close on show "
        "(P)\">%</button>"
        "<button type=\"button\" id=\"chart-auto\" title=\"Fit the scales to the bars on show "
        "(A)\">Auto</button>"
        "<button type=\"button\" id=\"chart-png\" title=\"Save the chart as a PNG picture\">PNG</button>";
    if (!data.ValuesLink.empty()) {
        out += "<a id=\"chart-values\" href=\"";
        AppendEscaped(out, data.ValuesLink);
        out += "\" title=\"The values file this chart was drawn with\">Values</a>";
    }
    out += "</div></div>\n";
}

// The note, the plot's two canvases with their label for screen readers, the keys' hint, the summary
// and the live region.
void AppendPlot(std::string& out, const ChartData& data) {
    out += "<p id=\"chart-note\" hidden></p>\n<div id=\"chart-plot\" tabindex=\"0\" "
           "role=\"application\" "
           "aria-roledescription=\"chart\" "
           "aria-label=\"";
    AppendEscaped(out, "Chart of " + data.Title);
    out += "\" aria-describedby=\"chart-summary chart-hint\"><canvas id=\"chart-canvas\" "
           "aria-hidden=\"true\"></canvas>"
           "<canvas id=\"chart-overlay\" aria-hidden=\"true\"></canvas></div>\n<p id=\"chart-hint\">";
    out += Keys;
    out +=
        "</p>\n<p id=\"chart-summary\" class=\"chart-unseen\"></p>\n"
        "<p id=\"chart-status\" class=\"chart-unseen\" role=\"status\" aria-live=\"polite\"></p>\n</div>\n";
}

}  // namespace

std::string HtmlChartText(const ChartData& data, unsigned threads) {
    const HtmlData forms = MakeHtmlData(data);
    std::size_t dataText = 0;
    for (const Block& block : forms.Blocks) {
        dataText += block.TextSize() + 100;
    }

    std::string out;
    out.reserve(dataText + HtmlChartScript.size() + HtmlChartStyle.size() + 8192);
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"color-scheme\" content=\"light dark\">\n<title>";
    AppendEscaped(out, data.Title);
    out += "</title>\n<style>\n";
    out += LightColours();
    out += HtmlChartStyle;
    out += "</style>\n</head>\n<body>\n<div id=\"chart\">\n<h1 id=\"chart-title\" title=\"";
    AppendEscaped(out, data.Title);
    out += "\"><bdi>";
    // As the SVG shows it; a window narrower than the SVG cuts it further, with an ellipsis too.
    AppendEscaped(out, FitText(data.Title, CanvasWidth - 2 * TitleSideRoom, TitleFontSize, true));
    out += "</bdi></h1>\n";
    AppendLegendAndTools(out, data);
    AppendPlot(out, data);
    out += "<script type=\"application/json\" id=\"chart-settings\">";
    out += Settings(data, forms);
    out += "</script>\n";

    AppendBlocks(out, forms.Blocks, threads);
    out += "<script>\n";
    out += HtmlChartScript;
    out += "</script>\n</body>\n</html>\n";
    return out;
}

void WriteHtmlChart(std::ostream& out, const ChartData& data) {
    const std::string text = HtmlChartText(data, 1);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) {
        throw std::runtime_error("could not write the chart");
    }
}
