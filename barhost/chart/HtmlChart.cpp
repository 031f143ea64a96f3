// The HTML document: head with the styles, the title shortened as the SVG's is, the data blocks, the
// settings the script takes from the C++ side of the chart, and the script last.

#include "HtmlChart.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include <text/Utf8.h>

#include "Base64.h"
#include "ChartStyle.h"
#include "HtmlAssets.h"
#include "PaneDrawing.h"
#include "SvgText.h"
#include "TextMetrics.h"
#include "TimeAxis.h"

namespace {

using namespace chart;

// A JSON string, safe inside a <script> element: no "</" can close it, and bytes that are not UTF-8
// become U+FFFD as they do in the SVG.
void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t at = 0; at < text.size();) {
        const text::Utf8Char c = text::DecodeUtf8(text, at);
        if (c.Length == 0) {
            out += "\\ufffd";
            ++at;
            continue;
        }
        const std::string_view bytes = text.substr(at, c.Length);
        at += c.Length;
        if (c.Code == '"' || c.Code == '\\') {
            out += '\\';
            out += static_cast<char>(c.Code);
        } else if (c.Code < 0x20 || c.Code == '<' || c.Code == '>' || c.Code == '&') {
            static constexpr char Hex[] = "0123456789abcdef";
            out += "\\u00";
            out += Hex[c.Code >> 4];
            out += Hex[c.Code & 15];
        } else {
            out += bytes;
        }
    }
    out += '"';
}

void AppendJsonNumber(std::string& out, double value) { AppendNumber(out, value, 3); }

// Little-endian bytes of n values that get(i) gives, in base64, between tags of a data block. Values
// are gathered in pieces of whole base64 groups, so no copy of a whole array is made.
template <typename Value, typename Get>
void AppendBlock(std::string& out, std::string_view id, std::size_t n, Get get) {
    out += "<script type=\"application/octet-stream\" id=\"";
    out += id;
    out += "\">";
    out.reserve(out.size() + Base64Writer::EncodedSize(n * sizeof(Value)) + 64);
    Base64Writer base64(out);
    constexpr std::size_t Piece = 3 * 1024;  // values; 3 * 1024 * sizeof(Value) bytes are whole groups
    std::array<Value, Piece> values;
    for (std::size_t first = 0; first < n; first += Piece) {
        const std::size_t count = std::min(Piece, n - first);
        for (std::size_t i = 0; i < count; ++i) {
            values[i] = get(first + i);
            if constexpr (std::endian::native == std::endian::big) {
                unsigned char* p = reinterpret_cast<unsigned char*>(&values[i]);
                std::reverse(p, p + sizeof(Value));
            }
        }
        base64.Add(values.data(), count * sizeof(Value));
    }
    base64.Finish();
    out += "</script>\n";
}

// What the script takes from here: the sizes, names and colours, and the SVG's layout and tick rules.
std::string Settings(const ChartData& data, const std::vector<bool>& masks) {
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
        json += ",\"length\":" +
                std::to_string(std::min({data.Series[i].Values.size(), data.Series[i].Plotted.size(), data.Bars.size()}));
        json += ",\"masked\":";
        json += masks[i] ? "true}" : "false}";
    }
    json += "],\"rules\":{\"clockSteps\":[";
    for (std::size_t i = 0; i < ClockSteps.size(); ++i) {
        json += (i == 0 ? "" : ",") + std::to_string(ClockSteps[i]);
    }
    json += "]";
    const std::pair<const char*, double> numbers[] = {
        {"minTimeLabelSpacing", MinTimeLabelSpacing}, {"timeLabelGap", TimeLabelGap},
        {"minDaySpacing", MinDaySpacing},             {"pixelsPerValueTick", PixelsPerValueTick},
        {"paneGap", PaneGap},                         {"seriesPaneHeight", SeriesPaneHeight},
        {"markerRadius", MarkerRadius},               {"labelFontSize", LabelFontSize},
        {"axisNameFontSize", AxisNameFontSize},       {"axisNameBaseline", AxisNameBaseline},
        {"labelGap", LabelGap},                       {"timeLabelDrop", TimeLabelDrop},
        {"timeSubLabelDrop", TimeSubLabelDrop},       {"timeTitleDrop", TimeTitleDrop},
        {"descent", Descent},
    };
    for (const auto& [name, value] : numbers) {
        json += ",\"";
        json += name;
        json += "\":";
        AppendJsonNumber(json, value);
    }
    json += "}}";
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
    const std::size_t known = std::min({series.Values.size(), series.Plotted.size(), bars});
    return std::any_of(series.Plotted.begin(), series.Plotted.begin() + static_cast<std::ptrdiff_t>(known),
                       [](std::uint8_t p) { return p == 0; });
}

}  // namespace

std::string HtmlChartText(const ChartData& data) {
    if (!data.ClockTimes.empty() && data.ClockTimes.size() != data.Bars.size()) {
        throw std::invalid_argument("the chart needs one clock time per bar");
    }
    const std::size_t n = data.Bars.size();
    std::vector<bool> masks;
    std::size_t dataBytes = n * 5 * 8;
    for (const ChartSeries& series : data.Series) {
        masks.push_back(NeedsMask(series, n));
        dataBytes += n * (8 + (masks.back() ? 1 : 0));
    }

    std::string out;
    out.reserve(Base64Writer::EncodedSize(dataBytes) + HtmlChartScript.size() + HtmlChartStyle.size() + 4096);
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
    out += "</h1>\n<div id=\"chart-legend\" aria-live=\"polite\"></div>\n"
           "<div id=\"chart-plot\"><canvas id=\"chart-canvas\"></canvas><canvas id=\"chart-overlay\"></canvas></div>\n"
           "<p id=\"chart-hint\">Wheel or pinch: zoom \u00b7 drag: pan \u00b7 Shift+drag or drag along the time axis: "
           "zoom to a range \u00b7 arrows: pan and zoom \u00b7 double-click or Home: everything</p>\n</div>\n";
    out += "<script type=\"application/json\" id=\"chart-settings\">";
    out += Settings(data, masks);
    out += "</script>\n";

    const auto time = [&](std::size_t i) { return data.ClockTimes.empty() ? data.Bars[i].Time : data.ClockTimes[i]; };
    AppendBlock<std::int64_t>(out, "chart-time", n, time);
    AppendBlock<double>(out, "chart-open", n, [&](std::size_t i) { return data.Bars[i].Open; });
    AppendBlock<double>(out, "chart-high", n, [&](std::size_t i) { return data.Bars[i].High; });
    AppendBlock<double>(out, "chart-low", n, [&](std::size_t i) { return data.Bars[i].Low; });
    AppendBlock<double>(out, "chart-close", n, [&](std::size_t i) { return data.Bars[i].Close; });
    for (std::size_t s = 0; s < data.Series.size(); ++s) {
        const ChartSeries& series = data.Series[s];
        const std::size_t known = std::min({series.Values.size(), series.Plotted.size(), n});
        const std::string id = "chart-series-" + std::to_string(s);
        AppendBlock<double>(out, id, known, [&](std::size_t i) { return series.Values[i]; });
        if (masks[s]) {
            AppendBlock<std::uint8_t>(out, id + "-plotted", known,
                                      [&](std::size_t i) { return static_cast<std::uint8_t>(series.Plotted[i] != 0); });
        }
    }
    out += "<script>\n";
    out += HtmlChartScript;
    out += "</script>\n</body>\n</html>\n";
    return out;
}

void WriteHtmlChart(std::ostream& out, const ChartData& data) {
    const std::string text = HtmlChartText(data);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) {
        throw std::runtime_error("could not write the chart");
    }
}
