// The HTML document: head with the styles, the title shortened as the SVG's is, the data blocks, the
// settings the script takes from the C++ side of the chart, and the script last.

#include "chart/HtmlChart.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <text/Utf8.h>

#include "chart/ChartRules.h"
#include "chart/ChartStyle.h"
#include "chart/CompactData.h"
#include "chart/HtmlAssets.h"
#include "chart/HtmlDataBlocks.h"
#include "chart/JsonText.h"
#include "chart/PaneDrawing.h"
#include "chart/SvgText.h"
#include "chart/TextMetrics.h"
#include "chart/TimeAxis.h"

namespace {

using namespace chart;

// The forms the data takes in the page.
struct DataForms {
    std::optional<int> PriceDecimals;  // prices as 32-bit counts of 10^-decimals, or doubles
    bool PriceOffsets = false;         // with counts: high, low and close as 16-bit differences from the open
    bool OpenGaps = false;             // with offsets: opens as 16-bit gaps from the close before
    bool TimeSteps = false;            // times as 32-bit steps from the first, or 64-bit
    std::vector<bool> Masks;           // per series, whether its plotted bars are marked
};

// What the script takes from here: the sizes, names and colours, the forms of the data, and the SVG's
// layout and tick rules.
std::string Settings(const ChartData& data, const DataForms& forms, std::int64_t firstTime) {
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
        json += ",\"length\":" + std::to_string(KnownBars(data.Series[i], data.Bars.size()));
        json += ",\"masked\":";
        json += forms.Masks[i] ? "true}" : "false}";
    }
    json += "],\"priceDecimals\":" + (forms.PriceDecimals ? std::to_string(*forms.PriceDecimals) : "null");
    json += ",\"priceOffsets\":";
    json += forms.PriceOffsets ? "true" : "false";
    json +=
        ",\"openStart\":" + (forms.OpenGaps && !data.Bars.empty()
                                 ? std::to_string(PriceCount(data.Bars.front().Open, *forms.PriceDecimals))
                                 : std::string("null"));
    json += ",\"timeStart\":" + (forms.TimeSteps ? std::to_string(firstTime) : "null");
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

// Whether a series needs its own marks of the bars it has: only where some bar in it has none. A
// bar counts as plotted as the values file counts it.
bool NeedsMask(const ChartSeries& series, std::size_t bars) {
    const std::size_t known = KnownBars(series, bars);
    return std::any_of(series.Plotted.begin(), series.Plotted.begin() + static_cast<std::ptrdiff_t>(known),
                       [](std::uint8_t p) { return p == 0; });
}

}  // namespace

std::string HtmlChartText(const ChartData& data, unsigned threads) {
    if (!data.ClockTimes.empty() && data.ClockTimes.size() != data.Bars.size()) {
        throw std::invalid_argument("the chart needs one clock time per bar");
    }
    const std::size_t n = data.Bars.size();
    const auto time = [&](std::size_t i) {
        return data.ClockTimes.empty() ? data.Bars[i].Time : data.ClockTimes[i];
    };
    DataForms forms;
    forms.PriceDecimals = PriceDecimals(data.Bars);
    forms.PriceOffsets = forms.PriceDecimals && PricesFitOffsets(data.Bars, *forms.PriceDecimals);
    forms.OpenGaps = forms.PriceOffsets && OpensFitGaps(data.Bars, *forms.PriceDecimals);
    forms.TimeSteps = TimesFitSteps(data.Bars, data.ClockTimes);
    for (const ChartSeries& series : data.Series) {
        forms.Masks.push_back(NeedsMask(series, n));
    }

    std::vector<Block> blocks;
    if (forms.TimeSteps) {
        blocks.push_back(MakeBlock<std::int32_t>("chart-time", n, [&](std::size_t i) {
            return static_cast<std::int32_t>(i == 0 ? 0 : time(i) - time(i - 1));
        }));
    } else {
        blocks.push_back(MakeBlock<std::int64_t>("chart-time", n, time));
    }
    const auto addPrices = [&](const char* id, double BarRecord::*price) {
        if (!forms.PriceDecimals) {
            blocks.push_back(
                MakeBlock<double>(id, n, [&, price](std::size_t i) { return data.Bars[i].*price; }));
        } else if (forms.OpenGaps && price == &BarRecord::Open) {
            blocks.push_back(
                MakeBlock<std::int16_t>(id, n, [&, decimals = *forms.PriceDecimals](std::size_t i) {
                    return static_cast<std::int16_t>(i == 0
                                                         ? 0
                                                         : PriceCount(data.Bars[i].Open, decimals) -
                                                               PriceCount(data.Bars[i - 1].Close, decimals));
                }));
        } else if (forms.PriceOffsets && price != &BarRecord::Open) {
            blocks.push_back(
                MakeBlock<std::int16_t>(id, n, [&, price, decimals = *forms.PriceDecimals](std::size_t i) {
                    return static_cast<std::int16_t>(PriceCount(data.Bars[i].*price, decimals) -
                                                     PriceCount(data.Bars[i].Open, decimals));
                }));
        } else {
            blocks.push_back(
                MakeBlock<std::int32_t>(id, n, [&, price, decimals = *forms.PriceDecimals](std::size_t i) {
                    return PriceCount(data.Bars[i].*price, decimals);
                }));
        }
    };
    addPrices("chart-open", &BarRecord::Open);
    addPrices("chart-high", &BarRecord::High);
    addPrices("chart-low", &BarRecord::Low);
    addPrices("chart-close", &BarRecord::Close);
    for (std::size_t s = 0; s < data.Series.size(); ++s) {
        const ChartSeries& series = data.Series[s];
        const std::size_t known = KnownBars(series, n);
        const std::string id = "chart-series-" + std::to_string(s);
        blocks.push_back(MakeBlock<double>(id, known, [&series](std::size_t i) { return series.Values[i]; }));
        if (forms.Masks[s]) {
            blocks.push_back(MakeBlock<std::uint8_t>(id + "-plotted", known, [&series](std::size_t i) {
                return static_cast<std::uint8_t>(series.Plotted[i] != 0);
            }));
        }
    }
    std::size_t dataText = 0;
    for (const Block& block : blocks) {
        dataText += block.TextSize() + 100;
    }

    std::string out;
    out.reserve(dataText + HtmlChartScript.size() + HtmlChartStyle.size() + 4096);
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"color-scheme\" content=\"light dark\">\n<title>";
    AppendEscaped(out, data.Title);
    out += "</title>\n<style>\n";
    out += LightColours();
    out += HtmlChartStyle;
    out += "</style>\n</head>\n<body>\n<div id=\"chart\" tabindex=\"0\">\n<h1 id=\"chart-title\" title=\"";
    AppendEscaped(out, data.Title);
    out += "\">";
    // As the SVG shows it; a window narrower than the SVG cuts it further, with an ellipsis too.
    AppendEscaped(out, FitText(data.Title, CanvasWidth - 2 * TitleSideRoom, TitleFontSize, true));
    out +=
        "</h1>\n<div id=\"chart-legend\" aria-live=\"polite\"></div>\n"
        "<div id=\"chart-plot\"><canvas id=\"chart-canvas\"></canvas><canvas "
        "id=\"chart-overlay\"></canvas></div>\n"
        "<p id=\"chart-hint\">Wheel or pinch: zoom \u00b7 drag: pan \u00b7 Shift+drag or drag along the time "
        "axis: "
        "zoom to a range \u00b7 arrows: pan and zoom \u00b7 double-click or Home: everything</p>\n</div>\n";
    out += "<script type=\"application/json\" id=\"chart-settings\">";
    out += Settings(data, forms, n == 0 ? 0 : time(0));
    out += "</script>\n";

    AppendBlocks(out, blocks, threads);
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
