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
#include "chart/ValuesLink.h"

namespace {

// Encodes bytes by feeding the writer pieces of the given size, which must be above zero or the
// loop would never advance. The result does not depend on the size, because the writer carries
// bytes that do not fill a group of three over to the next call.
std::string Encoded(const std::string& bytes, std::size_t piece) {
    // The writer gets only a pointer, no length, so the buffer has its full final size before the
    // first Add.
    std::string out(chart::Base64Writer::EncodedSize(bytes.size()), '?');
    chart::Base64Writer writer(out.data());
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        // substr cuts the last piece short at the end of the bytes. The piece is gone after each
        // turn, so the writer cannot keep pointers into it between calls.
        const std::string part = bytes.substr(at, piece);
        writer.Add(part.data(), part.size());
    }
    // Finish writes the last incomplete group with its padding and returns the end of the output.
    // Comparing that with the buffer's end checks EncodedSize too, also for empty input, where Add
    // is never called.
    EXPECT_EQ(writer.Finish(), out.data() + out.size());
    return out;
}

TEST(HtmlChartData, Base64IsThatOfTheStandardWhateverThePieces) {
    // The last entry is built with an explicit length, since its leading zero byte would otherwise
    // end the string at once. Its four bytes make one full group and one byte over, hence the two
    // padding signs.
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
        // Pieces of 1, 2 and 4 split the groups of three: "foobar" in fours arrives as "foob" and
        // "ar", so the second "b" has to wait for "ar". A piece of 100 takes each input whole.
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
    // 0.1 + 0.2 is slightly more than 0.3, so no short decimal gives it back. An integer count has
    // no minus zero. 3e9 is above 2147483647, the largest signed 32-bit integer. The nine decimals
    // of 0.000000001 are refused for their number, as its count would be just 1.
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
        // Adding 3 to the index, rather than subtracting from the unsigned size, keeps a short
        // list from wrapping around.
        for (std::size_t i = 0; i + 3 < c.prices.size(); i += 4) {
            bars.push_back({c.prices[i], c.prices[i + 1], c.prices[i + 2], c.prices[i + 3], 0});
        }
        const std::optional<int> decimals = chart::PriceDecimals(bars);
        EXPECT_EQ(decimals, c.decimals) << c.what;
        if (decimals) {
            for (const BarRecord& bar : bars) {
                // Takes Close, the fourth price of each bar, there and back: 100.0 with two
                // decimals is the count 10000, and 10000 / 100 is 100.0 again. The comparison has
                // no tolerance, since counts may stand for prices only when nothing is lost.
                const double back = chart::PriceCount(bar.Close, *decimals) / chart::PowersOfTen[*decimals];
                EXPECT_EQ(back, bar.Close) << c.what;
            }
        }
    }
    // Decimals that only a late bar needs still count.
    std::vector<BarRecord> bars(5000, BarRecord{1.5, 2.5, 0.5, 1.5, 0});
    // The 4,999 bars before this one need one decimal and 1.125 needs three, so looking at only
    // the first bars would give 1.
    bars.back().Close = 1.125;
    EXPECT_EQ(chart::PriceDecimals(bars), 3);
}

// Every value comes back from its code or its escape, and the form taken is the one of fewest bytes.
TEST(HtmlChartData, NarrowIntegersTakeTheFewestBytesAndGiveEachBack) {
    constexpr std::int64_t Big = std::int64_t{1} << 40;
    struct Case {
        const char* what;
        std::vector<std::int64_t> values;
        std::optional<std::int64_t> same;
        std::size_t width;
        std::size_t escapes;
    };
    std::vector<std::int64_t> mostlySmall(100, 3);
    mostlySmall[40] = 1000;  // one escape of 8 bytes beats 100 more bytes
    // None of these fits a byte: width 1 would cost 100 codes and 100 escapes of 8 bytes, 900 in
    // all, against 200 bytes at width 2.
    std::vector<std::int64_t> manyMiddling(100, 300);
    manyMiddling[1] = -300;
    // -128 fits a signed byte, but at width 1 that code marks an escape, so the value itself has
    // to go among the escapes. That still takes 108 bytes against 200 at width 2.
    std::vector<std::int64_t> escapeCode(100, 5);
    escapeCode[9] = -128;
    // 100,000 needs more than 16 bits and Big more than 32. Width 4 with one escape takes 408
    // bytes, while width 2 would escape every value and take 1,000.
    std::vector<std::int64_t> wide(100, 100'000);
    wide[7] = Big;
    const Case cases[] = {
        {"none", {}, std::nullopt, 1, 0},
        {"all the same", {60, 60, 60}, 60, 1, 0},
        {"bytes, both ends", {127, -127, 0}, std::nullopt, 1, 0},
        {"the escape code itself is escaped", escapeCode, std::nullopt, 1, 1},
        {"mostly small", mostlySmall, std::nullopt, 1, 1},
        {"16 bits", manyMiddling, std::nullopt, 2, 0},
        {"32 bits, one beyond", wide, std::nullopt, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const chart::NarrowInts form =
            chart::ChooseNarrow(c.values.size(), [&](std::size_t i) { return c.values[i]; });
        EXPECT_EQ(form.Same, c.same);
        // One value for the whole list needs no codes, so the width and escapes in the table are
        // not compared for it.
        if (form.Same) {
            continue;
        }
        EXPECT_EQ(form.Width, c.width);
        EXPECT_EQ(form.Escapes.size(), c.escapes);
        // Escapes hold the values in list order without their positions, so the reader has to walk
        // the codes from the front and take the next escape at each escape code.
        std::size_t escape = 0;
        for (const std::int64_t v : c.values) {
            const std::int64_t code = form.Code(v);
            // A code must fit a signed integer of the chosen width, -128 to 127 for one byte. The
            // 64-bit 1 keeps the shift by 31 at width 4 from overflowing an int.
            ASSERT_LT(code, std::int64_t{1} << (8 * form.Width - 1));
            ASSERT_GE(code, -(std::int64_t{1} << (8 * form.Width - 1)));
            EXPECT_EQ(code == form.Escape() ? static_cast<std::int64_t>(form.Escapes.at(escape++)) : code, v);
        }
    }
}

TEST(HtmlChartData, TimesAreStepsInTheUnitThatDividesThemOnlyWhereTheyAddUpExactly) {
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* what;
        std::vector<std::int64_t> times;
        std::optional<std::int64_t> unit;
    };
    // The unit is the greatest common divisor of the steps, whatever their sign: going back an
    // hour gives steps of -3600 and 3660, hence 60. Without any steps it is 1. 2^53 + 1 has no
    // exact double, and the distance between the ends of 64 bits overflows a signed 64-bit
    // integer.
    const Case cases[] = {
        {"none", {}, 1},
        {"one", {1709251200}, 1},
        {"minutes", {1709251200, 1709251260, 1709251380}, 60},
        {"days, and a weekend", {1709251200, 1709251200 + 3 * 86400, 1709251200 + 4 * 86400}, 86400},
        {"going back an hour on the input's clock", {1709251200, 1709247600, 1709251260}, 60},
        {"a century apart", {-2208988800, 1709251200}, 3918240000},
        {"a time a double does not hold", {0, (std::int64_t{1} << 53) + 1}, std::nullopt},
        {"the ends of 64 bits", {Min, Max}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<BarRecord> bars;
        for (const std::int64_t t : c.times) {
            bars.push_back({1, 1, 1, 1, t});
        }
        const std::optional<chart::TimeSteps> steps = chart::TimesAsSteps(bars, {});
        // Stops the test on a mismatch, so that the unit read below is there whenever the steps
        // are.
        ASSERT_EQ(steps.has_value(), c.unit.has_value()) << c.what;
        if (steps) {
            EXPECT_EQ(steps->Unit, *c.unit) << c.what;
            EXPECT_EQ(steps->Start, c.times.empty() ? 0 : c.times.front()) << c.what;
        }
        // The input's own clock, when given, is what counts.
        std::vector<std::int64_t> clock(bars.size(), 7);
        // All bars read 7 on this clock, so a form exists even for the two cases whose bar times
        // have none.
        EXPECT_TRUE(chart::TimesAsSteps(bars, clock).has_value()) << c.what;
    }
}

TEST(HtmlChartDocument, HoldsItsScriptStylesAndDataWithTextMadeSafe) {
    const std::vector<BarRecord> bars{
        {10.5, 11, 10, 10.75, 86400}, {10.75, 11, 10, 10.5, 2 * 86400}, {10.5, 11, 10, 10.75, 5 * 86400}};
    const std::vector<double> values{1.5, -2.25, 3};
    // The mask takes one byte per value, so 0, 1, 1 become AAEB in the document.
    const std::vector<std::uint8_t> plotted{0, 1, 1};
    ChartData data;
    data.Title = "ASI \u2014 a<b&c.csv";
    data.Bars = bars;
    data.HasTime = true;
    // A literal closing script tag in the name would end the script element that holds the data,
    // so the angle brackets are written as JSON escapes. The byte ff never occurs in UTF-8 and
    // becomes the replacement character.
    data.Series.push_back({"</script><b>\xff", values, plotted});
    const std::string html = HtmlChartText(data);

    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix.
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
    for (const char* part : {
             "<meta charset=\"utf-8\">", "<title>ASI \u2014 a&lt;b&amp;c.csv</title>",
             "prefers-color-scheme: dark",                                // the style sheet
             "window.barhostChart",                                       // the script
             "\"name\":\"\\u003c/script\\u003e\\u003cb\\u003e\\ufffd\"",  // no end of the script
             // Days: steps of 1 and 3 days, one byte each; opens no gap from the closes before; highs
             // 50, 25 and 50 cents above the opens, one byte each.
             "\"time\":{\"start\":86400,\"unit\":86400,\"steps\":{\"count\":2,\"width\":1,\"id\":\"chart-"
             "time\","
             "\"escapes\":null}}",
             "id=\"chart-time\">AQM=</script>",
             "\"prices\":{\"decimals\":2,\"openStart\":1050,\"open\":{\"count\":3,\"same\":0},",
             "\"high\":{\"count\":3,\"width\":1,\"id\":\"chart-high\",\"escapes\":null}",
             "id=\"chart-high\">Mhky</script>", "\"mask\":\"chart-series-0-plotted\"",
             "id=\"chart-series-0-plotted\">AAEB</script>",
             "<bdi>ASI \u2014 a&lt;b&amp;c.csv</bdi>",  // isolated from what follows
             "role=\"status\" aria-live=\"polite\"",    // one live region
         }) {
        EXPECT_NE(html.find(part), std::string::npos) << part;
    }
    // The document has closing script tags of its own, so the search includes the <b> that follows
    // in the series name.
    EXPECT_EQ(html.find("</script><b>"), std::string::npos);
    EXPECT_EQ(html.find("chart-values"), std::string::npos);  // no values file, no link
    data.ValuesLink = "a<b&c-asi.csv";
    EXPECT_NE(HtmlChartText(data).find("<a id=\"chart-values\" href=\"a&lt;b&amp;c-asi.csv\""),
              std::string::npos);
    // One clock time for three bars: the clock is either left empty or has a time for each bar,
    // and anything else throws.
    const std::vector<std::int64_t> oneClockTime{0};
    data.ClockTimes = oneClockTime;
    EXPECT_THROW(HtmlChartText(data), std::invalid_argument);
}

TEST(HtmlChartDocument, LinksToTheValuesFileFromTheChartsFolder) {
    struct Case {
        const char* values;
        const char* chart;
        const char* link;
    };
    // The link climbs out of the chart's folders and down to the values: from a/b/c.html that is
    // two steps up. An absolute values path with a relative chart becomes a file URL. Spaces, #,
    // ?, % and bytes beyond ASCII are percent-encoded, as # and ? would otherwise start a fragment
    // or a query. An empty result means no link can be given.
    for (const Case& c : {
             Case{"msft-asi.csv", "msft-asi.html", "msft-asi.csv"},
             Case{"out/msft-asi.csv", "out/msft-asi.html", "msft-asi.csv"},
             Case{"./out/./v.csv", "out/c.html", "v.csv"},
             Case{"values/v.csv", "charts/c.html", "../values/v.csv"},
             Case{"v.csv", "a/b/c.html", "../../v.csv"},
             Case{"a/b/v.csv", "c.html", "a/b/v.csv"},
             Case{"/data/out/v.csv", "/data/charts/c.html", "../out/v.csv"},
             Case{"/tmp/v 1#?%.csv", "c.html", "file:///tmp/v%201%23%3F%25.csv"},
             Case{"caf\xc3\xa9.csv", "c.html", "caf%C3%A9.csv"},
             Case{"v.csv", "/tmp/c.html", ""},  // relative to a folder the chart's path does not name
             Case{"v.csv", "../c.html", ""},    // likewise
             Case{"-", "c.html", ""},           // standard output
             Case{"", "c.html", ""},
         }) {
        EXPECT_EQ(chart::ValuesLink(c.values, c.chart), c.link) << c.values << " from " << c.chart;
    }
}

TEST(HtmlChartDocument, IsTheSameOnAnyNumberOfThreads) {
    std::vector<BarRecord> bars;
    std::vector<double> values;
    std::vector<std::uint8_t> plotted;
    for (std::int64_t i = 0; i < 400003; ++i) {  // several pieces of each block, the last one partial
        // Most of these prices are thirds, which no short decimal gives back, so they cannot be
        // sent as counts as in the small document above.
        const double p = 100 + static_cast<double>(i % 1000) / 3;
        bars.push_back({p, p + 1, p - 1, p, 946684800 + 60 * i});
        values.push_back(static_cast<double>(i) / 7);
        // The mask has 400003 bytes, one more than a multiple of three. Pieces encoded separately
        // must therefore meet at multiples of three, or padding would land in the middle of the
        // block.
        plotted.push_back(1);
    }
    ChartData data;
    data.Title = "big";
    data.Bars = bars;
    data.HasTime = true;
    data.Series.push_back({"ASI", values, plotted});
    // The text made on one thread is the reference. Neither 4 nor 13 divides the number of bars,
    // so the work cannot split evenly by bars.
    const std::string one = HtmlChartText(data, 1);
    EXPECT_EQ(HtmlChartText(data, 4), one);
    EXPECT_EQ(HtmlChartText(data, 13), one);
}

}  // namespace
