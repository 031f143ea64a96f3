#include "chart/HtmlData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>

#include "chart/BlockExtremes.h"
#include "chart/CompactData.h"
#include "chart/JsonText.h"

namespace chart {

namespace {

// Adds the blocks of a sequence of narrow integers (none where all are the same) and returns its
// form's JSON: {"same":V} or {"width":W,"id":ID,"escapes":ID or null}.
template <typename Of>
std::string AddNarrow(std::vector<Block>& blocks, const std::string& id, std::size_t count, Of of) {
    const auto form = std::make_shared<const NarrowInts>(ChooseNarrow(count, of));
    const std::string size = "{\"count\":" + std::to_string(count);
    if (form->Same) {
        return size + ",\"same\":" + std::to_string(*form->Same) + "}";
    }
    const auto code = [form, of](std::size_t i) { return form->Code(of(i)); };
    if (form->Width == 1) {
        blocks.push_back(MakeBlock<std::int8_t>(
            id, count, [code](std::size_t i) { return static_cast<std::int8_t>(code(i)); }));
    } else if (form->Width == 2) {
        blocks.push_back(MakeBlock<std::int16_t>(
            id, count, [code](std::size_t i) { return static_cast<std::int16_t>(code(i)); }));
    } else {
        blocks.push_back(MakeBlock<std::int32_t>(
            id, count, [code](std::size_t i) { return static_cast<std::int32_t>(code(i)); }));
    }
    std::string json =
        size + ",\"width\":" + std::to_string(form->Width) + ",\"id\":\"" + id + "\",\"escapes\":";
    if (form->Escapes.empty()) {
        return json + "null}";
    }
    // (Through one type of function, so that the escapes' escapes are the same code.)
    using Values = std::function<std::int64_t(std::size_t)>;
    const std::size_t escapes = form->Escapes.size();
    json += AddNarrow(blocks, id + "-x", escapes, Values([form](std::size_t i) { return form->Escapes[i]; }));
    json += ",\"at\":";
    json += AddNarrow(blocks, id + "-at", escapes, Values([form](std::size_t i) {
                          return i == 0 ? form->Where[0] : form->Where[i] - form->Where[i - 1];
                      }));
    return json + "}";
}

// The blocks ID (16 bars a block) and ID-large (256) of where the blocks' extremes are.
template <typename Least, typename Greatest>
void AddExtremes(std::vector<Block>& blocks, const std::string& id, std::size_t count, Least least,
                 Greatest greatest) {
    blocks.push_back(MakeBlock<std::uint8_t>(id, count / SmallBlock, [least, greatest](std::size_t j) {
        return SmallBlockExtremes(j, least, greatest);
    }));
    blocks.push_back(
        MakeBlock<std::uint16_t>(id + "-large", count / LargeBlock, [least, greatest](std::size_t j) {
            return LargeBlockExtremes(j, least, greatest);
        }));
}

// Whether a series needs its own marks of the bars it has: only where some bar in it has none. A
// bar counts as plotted as the values file counts it.
bool NeedsMask(const ChartSeries& series, std::size_t bars) {
    const std::size_t known = KnownBars(series, bars);
    for (std::size_t i = 0; i < known; ++i) {
        if (series.Plotted[i] == 0) {
            return true;
        }
    }
    return false;
}

// The times' form: steps of one unit from the first time, or the times as they are.
std::string AddTimes(std::vector<Block>& blocks, std::span<const BarRecord> bars,
                     std::span<const std::int64_t> clock) {
    const std::size_t n = bars.size();
    const auto time = [bars, clock](std::size_t i) { return clock.empty() ? bars[i].Time : clock[i]; };
    if (const std::optional<TimeSteps> steps = TimesAsSteps(bars, clock)) {
        // The steps to bars 1 on.
        return "{\"start\":" + std::to_string(steps->Start) + ",\"unit\":" + std::to_string(steps->Unit) +
               ",\"steps\":" +
               AddNarrow(
                   blocks, "chart-time", n == 0 ? 0 : n - 1,
                   [time, unit = steps->Unit](std::size_t i) { return (time(i + 1) - time(i)) / unit; }) +
               "}";
    }
    blocks.push_back(MakeBlock<std::int64_t>("chart-time", n, time));
    return "{\"raw\":\"chart-time\"}";
}

// The prices' form: counts of the input's least decimal, each from the one before it in the bar (the
// open from the close before), or the doubles as they are.
std::string AddPrices(std::vector<Block>& blocks, std::span<const BarRecord> bars) {
    const std::size_t n = bars.size();
    const std::optional<int> decimals = PriceDecimals(bars);
    if (!decimals) {
        for (const auto& [id, price] :
             {std::pair{"chart-open", &BarRecord::Open}, std::pair{"chart-high", &BarRecord::High},
              std::pair{"chart-low", &BarRecord::Low}, std::pair{"chart-close", &BarRecord::Close}}) {
            blocks.push_back(
                MakeBlock<double>(id, n, [bars, field = price](std::size_t i) { return bars[i].*field; }));
        }
        return "{\"doubles\":true}";
    }
    const int d = *decimals;
    // The counts of each bar's open, high, low and close, found once for the several passes over
    // their differences.
    const auto counts = std::make_shared<std::vector<std::array<std::int32_t, 4>>>(n);
    for (std::size_t i = 0; i < n; ++i) {
        (*counts)[i] = {PriceCount(bars[i].Open, d), PriceCount(bars[i].High, d), PriceCount(bars[i].Low, d),
                        PriceCount(bars[i].Close, d)};
    }
    const auto count = [counts](std::size_t i, std::size_t price) {
        return std::int64_t{(*counts)[i][price]};
    };
    std::string form = "{\"decimals\":" + std::to_string(d) +
                       ",\"openStart\":" + std::to_string(n == 0 ? 0 : count(0, 0)) + ",\"open\":";
    // Each open from the close before it; the high, low and close from the open.
    form += AddNarrow(blocks, "chart-open", n, [count](std::size_t i) {
        return i == 0 ? std::int64_t{0} : count(i, 0) - count(i - 1, 3);
    });
    for (const auto& [name, price] : {std::pair{"high", 1}, std::pair{"low", 2}, std::pair{"close", 3}}) {
        form += std::string(",\"") + name + "\":";
        form += AddNarrow(
            blocks, std::string("chart-") + name, n,
            [count, field = std::size_t(price)](std::size_t i) { return count(i, field) - count(i, 0); });
    }
    return form + "}";
}

// Where each block's lowest low and highest high are; and whether every bar's low and high hold its
// open and close, so that those extremes are the block's prices' too.
std::string AddBarExtremes(std::vector<Block>& blocks, std::span<const BarRecord> bars) {
    const auto low = [bars](std::size_t i) { return bars[i].Low; };
    const auto high = [bars](std::size_t i) { return bars[i].High; };
    AddExtremes(blocks, "chart-extremes", bars.size(), low, high);
    bool ordered = true;
    for (const BarRecord& bar : bars) {
        ordered =
            ordered && bar.Low <= std::min(bar.Open, bar.Close) && bar.High >= std::max(bar.Open, bar.Close);
    }
    return std::string("\"chart-extremes\",\"ordered\":") + (ordered ? "true" : "false");
}

// One series' form: its values, where its blocks' extremes are, and the marks of the bars it has
// where some bar has none.
std::string AddSeries(std::vector<Block>& blocks, const ChartSeries& series, std::size_t s, std::size_t n) {
    const std::size_t known = KnownBars(series, n);
    const std::string id = "chart-series-" + std::to_string(s);
    const auto value = [values = series.Values](std::size_t i) { return values[i]; };
    blocks.push_back(MakeBlock<double>(id, known, value));
    std::string form = "{\"id\":\"" + id + "\",\"length\":" + std::to_string(known) + ",\"extremes\":\"" +
                       id + "-extremes\"";
    AddExtremes(blocks, id + "-extremes", known, value, value);
    // Whether every bar has a value: then no bar needs to be looked at for a gap.
    bool complete = known == n;
    for (std::size_t i = 0; i < known && complete; ++i) {
        complete = series.Plotted[i] != 0 && std::isfinite(series.Values[i]);
    }
    form += complete ? ",\"complete\":true,\"mask\":" : ",\"complete\":false,\"mask\":";
    if (!NeedsMask(series, n)) {
        return form + "null}";
    }
    blocks.push_back(
        MakeBlock<std::uint8_t>(id + "-plotted", known, [plotted = series.Plotted](std::size_t i) {
            return static_cast<std::uint8_t>(plotted[i] != 0);
        }));
    return form + "\"" + id + "-plotted\"}";
}

}  // namespace

HtmlData MakeHtmlData(const ChartData& data) {
    if (!data.ClockTimes.empty() && data.ClockTimes.size() != data.Bars.size()) {
        throw std::invalid_argument("the chart needs one clock time per bar");
    }
    HtmlData out;
    std::vector<Block>& blocks = out.Blocks;
    out.Forms = "{\"time\":" + AddTimes(blocks, data.Bars, data.ClockTimes);
    out.Forms += ",\"prices\":" + AddPrices(blocks, data.Bars);
    out.Forms += ",\"extremes\":" + AddBarExtremes(blocks, data.Bars);
    out.Forms += ",\"series\":[";
    for (std::size_t s = 0; s < data.Series.size(); ++s) {
        out.Forms += (s == 0 ? "" : ",") + AddSeries(blocks, data.Series[s], s, data.Bars.size());
    }
    out.Forms += "]}";
    return out;
}

}  // namespace chart
