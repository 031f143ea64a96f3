// The HTML chart's document and the forms of its data; how it behaves is tested in a browser
// (browser/html_chart_test.py).
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/Base64.h"
#include "chart/CompactData.h"
#include "chart/HtmlChart.h"

namespace {

std::string Encoded(const std::string& bytes, std::size_t piece) {
    std::string out(chart::Base64Writer::EncodedSize(bytes.size()), '?');
    chart::Base64Writer writer(out.data());
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::string part = bytes.substr(at, piece);
        writer.Add(part.data(), part.size());
    }
    EXPECT_EQ(writer.Finish(), out.data() + out.size());
    return out;
}

TEST(HtmlChartData, Base64IsThatOfTheStandardWhateverThePieces) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff\x10\x83", 4), "AP8Qgw=="},
    };
    for (const auto& [bytes, text] : vectors) {
        for (std::size_t piece : {1, 2, 4, 100}) {
            EXPECT_EQ(Encoded(bytes, piece), text) << bytes << " in pieces of " << piece;
        }
    }
}

TEST(HtmlChartData, PricesAreCountsOnlyWhereEachComesBackExactly) {
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<double> prices;  // one bar of four per four
        std::optional<int> decimals;
    };
    const Case cases[] = {
        {"cents", {100.12, 100.5, 99.01, 100.0}, 2},
        {"whole numbers", {10, 11, 9, -3}, 0},
        {"negative tenths", {-3.1, -2.9, -3.3, -3.0}, 1},
        {"a sum that is no decimal", {0.1 + 0.2, 1, 0, 1}, std::nullopt},
        {"minus zero", {-0.0, 1, 0, 1}, std::nullopt},
        {"beyond 32 bits", {3e9, 3e9, 3e9, 3e9}, std::nullopt},
        {"more decimals than counts take", {0.000000001, 1, 0, 1}, std::nullopt},
        {"not a number", {NaN, 1, 0, 1}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<BarRecord> bars;
        for (std::size_t i = 0; i + 3 < c.prices.size(); i += 4) {
            bars.push_back({c.prices[i], c.prices[i + 1], c.prices[i + 2], c.prices[i + 3], 0});
        }
        const std::optional<int> decimals = chart::PriceDecimals(bars);
        EXPECT_EQ(decimals, c.decimals) << c.what;
        if (decimals) {
            for (const BarRecord& bar : bars) {
                const double back = chart::PriceCount(bar.Close, *decimals) / chart::PowersOfTen[*decimals];
                EXPECT_EQ(back, bar.Close) << c.what;
            }
        }
    }
    // Decimals that only a late bar needs still count.
    std::vector<BarRecord> bars(5000, BarRecord{1.5, 2.5, 0.5, 1.5, 0});
    bars.back().Close = 1.125;
    EXPECT_EQ(chart::PriceDecimals(bars), 3);
}

TEST(HtmlChartData, HighLowAndCloseAreOffsetsFromTheOpenOnlyWhereTheyFit) {
    struct Case {
        const char* what;
        BarRecord bar;
        int decimals;
        bool offsets;
    };
    const Case cases[] = {
        {"cents apart", {100.12, 100.5, 99.01, 100.0, 0}, 2, true},
        {"the largest 16-bit offsets", {0, 327.67, -327.68, 0, 0}, 2, true},
        {"one count beyond", {0, 327.68, 0, 0, 0}, 2, false},
        {"one count below", {0, 0, -327.69, 0, 0}, 2, false},
        {"whole numbers far apart", {1e9, 2e9, -2e9, 1e9, 0}, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chart::PricesFitOffsets(std::span(&c.bar, 1), c.decimals), c.offsets) << c.what;
    }
}

TEST(HtmlChartData, OpensAreGapsFromTheCloseBeforeOnlyWhereTheyFit) {
    struct Case {
        const char* what;
        std::vector<BarRecord> bars;
        bool gaps;
    };
    const Case cases[] = {
        {"one bar", {{5, 5, 5, 5, 0}}, true},
        {"the largest 16-bit gaps",
         {{0, 1, 0, 10, 0}, {337.67, 340, 330, 0, 0}, {-327.68, 0, -330, 0, 0}},
         true},
        {"one count beyond", {{0, 1, 0, 10, 0}, {337.68, 340, 330, 0, 0}}, false},
        {"a gap down too far", {{1000, 1000, 1000, 1000, 0}, {1, 1, 1, 1, 0}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chart::OpensFitGaps(c.bars, 2), c.gaps) << c.what;
    }
}

TEST(HtmlChartData, TimesAreStepsOnlyWhereTheyFit) {
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* what;
        std::vector<std::int64_t> times;
        bool steps;
    };
    const Case cases[] = {
        {"none", {}, true},
        {"minutes", {1709251200, 1709251260, 1709251320}, true},
        {"going back an hour on the input's clock", {1709251200, 1709247600}, true},
        {"a century apart", {-2208988800, 1709251200}, false},
        {"a first time a double does not hold", {(std::int64_t{1} << 53) + 1}, false},
        {"the ends of 64 bits", {Min, Max}, false},
    };
    for (const Case& c : cases) {
        std::vector<BarRecord> bars;
        for (const std::int64_t t : c.times) {
            bars.push_back({1, 1, 1, 1, t});
        }
        EXPECT_EQ(chart::TimesFitSteps(bars, {}), c.steps) << c.what;
        // The input's own clock, when given, is what counts.
        std::vector<std::int64_t> clock(bars.size(), 0);
        EXPECT_TRUE(chart::TimesFitSteps(bars, clock)) << c.what;
    }
}

TEST(HtmlChartDocument, HoldsItsScriptStylesAndDataWithTextMadeSafe) {
    const std::vector<BarRecord> bars{{10.5, 11, 10, 10.75, 86400}, {10.75, 11, 10, 10.5, 2 * 86400}};
    const std::vector<double> values{1.5, -2.25};
    const std::vector<std::uint8_t> plotted{0, 1};
    ChartData data;
    data.Title = "ASI \u2014 a<b&c.csv";
    data.Bars = bars;
    data.HasTime = true;
    data.Series.push_back({"</script><b>\xff", values, plotted});
    const std::string html = HtmlChartText(data);

    EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
    for (const char* part : {
             "<meta charset=\"utf-8\">",
             "<title>ASI \u2014 a&lt;b&amp;c.csv</title>",
             "prefers-color-scheme: dark",                                // the style sheet
             "window.barhostChart",                                       // the script
             "\"name\":\"\\u003c/script\\u003e\\u003cb\\u003e\\ufffd\"",  // no end of the script
             "\"priceDecimals\":2",
             "\"priceOffsets\":true",
             "\"timeStart\":86400",
             "\"masked\":true",
             "id=\"chart-time\">AAAAAIBRAQA=</script>",  // steps 0 and 86400
             "\"openStart\":1050",
             "id=\"chart-open\">AAAAAA==</script>",  // no gap from the close before
             "id=\"chart-high\">MgAZAA==</script>",  // 50 and 25 above the opens
             "id=\"chart-series-0-plotted\">AAE=</script>",
         }) {
        EXPECT_NE(html.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(html.find("</script><b>"), std::string::npos);
    const std::vector<std::int64_t> oneClockTime{0};
    data.ClockTimes = oneClockTime;
    EXPECT_THROW(HtmlChartText(data), std::invalid_argument);
}

TEST(HtmlChartDocument, IsTheSameOnAnyNumberOfThreads) {
    std::vector<BarRecord> bars;
    std::vector<double> values;
    std::vector<std::uint8_t> plotted;
    for (std::int64_t i = 0; i < 400003; ++i) {  // several pieces of each block, the last one partial
        const double p = 100 + static_cast<double>(i % 1000) / 3;
        bars.push_back({p, p + 1, p - 1, p, 946684800 + 60 * i});
        values.push_back(static_cast<double>(i) / 7);
        plotted.push_back(1);
    }
    ChartData data;
    data.Title = "big";
    data.Bars = bars;
    data.HasTime = true;
    data.Series.push_back({"ASI", values, plotted});
    const std::string one = HtmlChartText(data, 1);
    EXPECT_EQ(HtmlChartText(data, 4), one);
    EXPECT_EQ(HtmlChartText(data, 13), one);
}

}  // namespace
