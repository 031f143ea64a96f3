// The HTML document: head with the styles, the title shortened as the SVG's is, the data blocks, the
// settings the script takes from the C++ side of the chart, and the script last.

#include "HtmlChart.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include <text/Utf8.h>

#include "Base64.h"
#include "ChartStyle.h"
#include "CompactData.h"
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

// A data block: n values of Size bytes each, little-endian, that Get writes for a range of values.
struct Block {
    std::string Id;
    std::size_t Size = 8;
    std::size_t Count = 0;
    std::function<void(std::size_t first, std::size_t count, unsigned char* bytes)> Get;

    std::size_t TextSize() const { return Base64Writer::EncodedSize(Count * Size); }
};

template <typename Value, typename Of>
Block MakeBlock(std::string id, std::size_t count, Of of) {
    return Block{std::move(id), sizeof(Value), count, [of](std::size_t first, std::size_t n, unsigned char* bytes) {
                     for (std::size_t i = 0; i < n; ++i, bytes += sizeof(Value)) {
                         const Value value = of(first + i);
                         std::memcpy(bytes, &value, sizeof(Value));
                         if constexpr (std::endian::native == std::endian::big) {
                             std::reverse(bytes, bytes + sizeof(Value));
                         }
                     }
                 }};
}

constexpr std::string_view BlockEnd = "</script>\n";
std::string BlockStart(const Block& block) {
    return "<script type=\"application/octet-stream\" id=\"" + block.Id + "\">";
}

// Values [first, end) of a block in base64 from out on; first is a multiple of 3, so that the text
// of every piece starts at a whole group and the pieces can be written apart.
void EncodePiece(const Block& block, std::size_t first, std::size_t end, char* out) {
    constexpr std::size_t Values = 3 * 1024;
    std::array<unsigned char, Values * 8> bytes;
    Base64Writer base64(out);
    for (std::size_t at = first; at < end; at += Values) {
        const std::size_t count = std::min(Values, end - at);
        block.Get(at, count, bytes.data());
        base64.Add(bytes.data(), count * block.Size);
    }
    base64.Finish();
}

// Appends the blocks, their data encoded in pieces on up to `threads` threads at once.
void AppendBlocks(std::string& out, const std::vector<Block>& blocks, unsigned threads) {
    struct Piece {
        const Block* Of;
        std::size_t First, End;
        char* Out;
    };
    std::vector<std::size_t> starts;  // where the text of each block's data goes
    const std::size_t begin = out.size();
    std::size_t size = begin;
    for (const Block& block : blocks) {
        size += BlockStart(block).size();
        starts.push_back(size);
        size += block.TextSize() + BlockEnd.size();
    }
    out.resize(size);
    std::vector<Piece> pieces;
    constexpr std::size_t PieceValues = 3 * 65536;
    char* text = out.data();
    std::size_t tagAt = begin;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const Block& block = blocks[b];
        const std::string start = BlockStart(block);
        std::memcpy(text + tagAt, start.data(), start.size());
        for (std::size_t first = 0; first < block.Count; first += PieceValues) {
            pieces.push_back({&block, first, std::min(block.Count, first + PieceValues),
                              text + starts[b] + first * block.Size / 3 * 4});
        }
        std::memcpy(text + starts[b] + block.TextSize(), BlockEnd.data(), BlockEnd.size());
        tagAt = starts[b] + block.TextSize() + BlockEnd.size();
    }
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < pieces.size(); i = next++) {
            EncodePiece(*pieces[i].Of, pieces[i].First, pieces[i].End, pieces[i].Out);
        }
    };
    {
        std::vector<std::jthread> helpers;
        const std::size_t wanted = std::min<std::size_t>(std::max(threads, 1u), pieces.size());
        for (std::size_t t = 1; t < wanted; ++t) {
            helpers.emplace_back(work);
        }
        work();
    }
}

// What the script takes from here: the sizes, names and colours, and the SVG's layout and tick rules.
// The forms the data takes in the page.
struct DataForms {
    std::optional<int> PriceDecimals;  // prices as 32-bit counts of 10^-decimals, or doubles
    bool PriceOffsets = false;         // with counts: high, low and close as 16-bit differences from the open
    bool TimeSteps = false;            // times as 32-bit steps from the first, or 64-bit
    std::vector<bool> Masks;           // per series, whether its plotted bars are marked
};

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
        json += ",\"length\":" +
                std::to_string(std::min({data.Series[i].Values.size(), data.Series[i].Plotted.size(), data.Bars.size()}));
        json += ",\"masked\":";
        json += forms.Masks[i] ? "true}" : "false}";
    }
    json += "],\"priceDecimals\":" + (forms.PriceDecimals ? std::to_string(*forms.PriceDecimals) : "null");
    json += ",\"priceOffsets\":";
    json += forms.PriceOffsets ? "true" : "false";
    json += ",\"timeStart\":" + (forms.TimeSteps ? std::to_string(firstTime) : "null");
    json += ",\"rules\":{\"clockSteps\":[";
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

std::string HtmlChartText(const ChartData& data, unsigned threads) {
    if (!data.ClockTimes.empty() && data.ClockTimes.size() != data.Bars.size()) {
        throw std::invalid_argument("the chart needs one clock time per bar");
    }
    const std::size_t n = data.Bars.size();
    const auto time = [&](std::size_t i) { return data.ClockTimes.empty() ? data.Bars[i].Time : data.ClockTimes[i]; };
    DataForms forms;
    forms.PriceDecimals = PriceDecimals(data.Bars);
    forms.PriceOffsets = forms.PriceDecimals && PricesFitOffsets(data.Bars, *forms.PriceDecimals);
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
            blocks.push_back(MakeBlock<double>(id, n, [&, price](std::size_t i) { return data.Bars[i].*price; }));
        } else if (forms.PriceOffsets && price != &BarRecord::Open) {
            blocks.push_back(MakeBlock<std::int16_t>(id, n, [&, price, decimals = *forms.PriceDecimals](std::size_t i) {
                return static_cast<std::int16_t>(PriceCount(data.Bars[i].*price, decimals) -
                                                  PriceCount(data.Bars[i].Open, decimals));
            }));
        } else {
            blocks.push_back(MakeBlock<std::int32_t>(id, n, [&, price, decimals = *forms.PriceDecimals](std::size_t i) {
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
        const std::size_t known = std::min({series.Values.size(), series.Plotted.size(), n});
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
    out += "</h1>\n<div id=\"chart-legend\" aria-live=\"polite\"></div>\n"
           "<div id=\"chart-plot\"><canvas id=\"chart-canvas\"></canvas><canvas id=\"chart-overlay\"></canvas></div>\n"
           "<p id=\"chart-hint\">Wheel or pinch: zoom \u00b7 drag: pan \u00b7 Shift+drag or drag along the time axis: "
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
