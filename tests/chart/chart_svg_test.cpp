// The SVG document as a whole, and the text and numbers that go into it.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "chart/SvgChart.h"
#include "chart/SvgText.h"
#include "chart/TextMetrics.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

TEST(SvgText, EscapesMarkupAndReplacesWhatXmlCannotHold) {
    struct Case {
        const char* what;
        std::string in, out;
    };
    // Each byte that is not part of valid UTF-8 becomes its own U+FFFD, so the two bytes of the
    // truncated sequence give two of them. Tab and newline turn into spaces, while other control
    // characters are replaced as well. The control character input is built with its length of 9,
    // since a plain literal would end at the NUL.
    const Case cases[] = {
        {"markup and quotes", "a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
        {"an entity stays text", "&amp;", "&amp;amp;"},
        {"UTF-8 kept", "Zürich €5 \xF0\x9F\x93\x88", "Zürich €5 \xF0\x9F\x93\x88"},
        {"stray byte",
         "a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"truncated sequence", "a\xE2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"control characters",
         std::string("a\0b\x01"
                     "c\td\ne",
                     9),
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"
         "c d e"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chart::Escaped(c.in), c.out) << c.what;
    }
}

TEST(SvgText, NumbersHaveFixedSmallPrecision) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Trailing zeros and a bare decimal point are dropped, and -0.04 rounds to "0" without a sign.
    // Magnitudes are held within a billion, so 1e20 and the infinities still give plain digits,
    // and NaN is written as 0.
    for (const Case& c :
         {Case{3.0, 1, "3"}, Case{12.34, 1, "12.3"}, Case{12.36, 1, "12.4"}, Case{0.5, 1, "0.5"},
          Case{-0.04, 1, "0"}, Case{-2.25, 2, "-2.25"}, Case{1e20, 1, "1000000000"},
          Case{-Inf, 1, "-1000000000"}, Case{NaN, 1, "0"}, Case{1.23456789, 3, "1.235"}}) {
        std::string out;
        chart::AppendNumber(out, c.value, c.decimals);
        EXPECT_EQ(out, c.text) << c.value;
    }
}

std::string Render(const ChartData& data) {
    std::ostringstream out;
    WriteSvgChart(out, data);
    return out.str();
}

// Whether an XML parser of its own accepts the document; skips the test where there is none.
#ifdef CHART_TEST_PYTHON
bool WellFormed(const std::string& svg, std::string& why) {
    // The process id in the name keeps test processes that run at the same time from overwriting
    // each other's file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("chart_test_" + std::to_string(::getpid()) + ".svg");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the parser opens it.
    std::ofstream(file, std::ios::binary) << svg;
    // The parser's error output is sent into the pipe too, so a rejected document leaves its
    // traceback in why.
    const std::string command = std::string(CHART_TEST_PYTHON) +
                                " -c 'import xml.dom.minidom,sys; xml.dom.minidom.parse(sys.argv[1])' '" +
                                file.string() + "' 2>&1";
    why.clear();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        why = "could not start python3";
        return false;
    }
    char buffer[512];
    // Reading to the end before pclose lets the child finish writing, however long its message is.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        why += buffer;
    }
    // Python ends with a nonzero status when the parse throws, so a status of 0 means that the
    // document was accepted.
    const int status = ::pclose(pipe);
    std::filesystem::remove(file);
    return status == 0;
}
// The do-while makes the macro a single statement that takes a semicolon and gives why a scope of
// its own. As a macro rather than a function, it reports failures at the line of the test that
// uses it.
#define EXPECT_WELL_FORMED(svg)                                                                              \
    do {                                                                                                     \
        std::string why;                                                                                     \
        EXPECT_TRUE(WellFormed(svg, why)) << why;                                                            \
    } while (false)
#else
// GTEST_SKIP returns from the test that uses it, so without Python nothing after the macro runs in
// that test.
#define EXPECT_WELL_FORMED(svg) GTEST_SKIP() << "python3 not found: XML not checked"
#endif

// Bars and an ASI-like series, kept alive for the ChartData that points into them.
struct ChartFixture {
    std::vector<BarRecord> bars;
    // Both values and plotted hold one entry per bar, at the bar's index; a plotted entry of 0
    // takes that bar's value out of the line.
    std::vector<double> values;
    std::vector<std::uint8_t> plotted;
    std::string title = "ttrc.csv";
    std::string name = "ASI";
    bool hasTime = true;
    // Empty unless a case fills it, and then it needs one entry per bar, or WriteSvgChart throws.
    std::vector<std::int64_t> clock;
    std::string clockName = "UTC";

    // A random-walk of count daily bars from 1985-01-02.
    explicit ChartFixture(std::size_t count) {
        double close = 50;
        // The fixed seed makes a fixture of a given size hold the same bars on every run.
        std::uint64_t state = 12345;
        auto next = [&] {  // deterministic noise in [-1, 1)
            // The multiplication is meant to wrap modulo 2^64. Shifting by 11 leaves 53 bits,
            // which a double holds exactly; dividing by 2^52 gives [0, 2), and subtracting 1 gives
            // [-1, 1).
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<double>(state >> 11) / 4503599627370496.0 - 1.0;
        };
        double total = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const double open = close + next() * 0.5;
            // The floor of 1 keeps the walk of closes from drifting to zero or below over a long
            // run of bars.
            close = std::max(1.0, open + next());
            // Widening outwards from the larger and the smaller of open and close keeps every bar
            // consistent: its high is never below its body and its low never above it.
            const double high = std::max(open, close) + std::abs(next());
            const double low = std::min(open, close) - std::abs(next());
            // Day 5480 counted from 1970-01-01 is 1985-01-02; each further bar is one day of 86400
            // seconds later.
            bars.push_back({open, high, low, close, (5480 + static_cast<std::int64_t>(i)) * 86400});
            total += next() * 10;
            values.push_back(total);
            plotted.push_back(1);
        }
    }

    // The result refers to this fixture's vectors, so the fixture must outlive it. Resizing a
    // vector may move its storage, which is why the tests change the fields first and call Data
    // again for each rendering.
    ChartData Data() const {
        ChartData data;
        data.Title = title;
        data.Bars = bars;
        data.HasTime = hasTime;
        data.ClockTimes = clock;
        data.ClockName = clockName;
        data.Series.push_back({name, values, plotted});
        return data;
    }
};

// Counts occurrences that do not overlap, since each search resumes behind the last match. The
// sought text must not be empty, or the search would never move on.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
        ++n;
    }
    return n;
}

// Candle bodies: closed sub-paths, as nothing else in the document closes one.
std::size_t Bodies(const std::string& svg) { return Count(svg, "zM") + Count(svg, "z\""); }

TEST(WriteSvgChart, DocumentsAreWellFormedWhateverTheInput) {
    struct Case {
        const char* what;
        std::size_t bars;
        void (*change)(ChartFixture&);
    };
    const Case cases[] = {
        {"ten bars", 10, [](ChartFixture&) {}},
        {"no bars", 0, [](ChartFixture&) {}},
        {"hostile title", 50, [](ChartFixture& f) { f.title = "<b>&\"quotes'</b>\x01\xFF]]>.csv"; }},
        {"NaN and infinite prices and values", 3000,
         [](ChartFixture& f) {
             // Since 7 is odd, the indices 0, 7, 14 and so on alternate between even and odd, so
             // the values get Inf and NaN in turn while every one of these highs is NaN.
             for (std::size_t i = 0; i < f.bars.size(); i += 7) {
                 f.bars[i].High = NaN;
                 f.values[i] = i % 2 == 0 ? Inf : NaN;
             }
         }},
        {"every price missing", 20,
         [](ChartFixture& f) {
             for (BarRecord& b : f.bars) {
                 b.Open = b.High = b.Low = b.Close = NaN;
             }
         }},
        {"nothing plotted, no times", 20,
         [](ChartFixture& f) {
             f.plotted.assign(f.plotted.size(), 0);
             f.hasTime = false;
         }},
        {"extreme magnitudes", 30,
         [](ChartFixture& f) {
             // One price and one value near the limits of double, among ordinary ones, stretch
             // both scales; a range or a coordinate that overflowed would show up as inf or nan in
             // the text.
             f.bars[3].High = 1e300;
             f.values[4] = -std::numeric_limits<double>::max();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChartFixture f(c.bars);
        c.change(f);
        const std::string svg = Render(f.Data());
        EXPECT_EQ(svg.find("nan"), std::string::npos);
        // This would also match the word "infinite" in the message of a pane whose plotted values
        // are all non-finite. No case here leads to that message: each has a finite plotted value,
        // nothing plotted or no bars.
        EXPECT_EQ(svg.find("inf"), std::string::npos);
        EXPECT_EQ(svg.find("<script"), std::string::npos);
        EXPECT_EQ(svg.find("href"), std::string::npos);  // nothing loaded from outside
        EXPECT_WELL_FORMED(svg);
    }
}

TEST(WriteSvgChart, TitleIsEscapedIntoTheDocument) {
    ChartFixture f(10);
    f.title = "a<b>&c\".csv";
    const std::string svg = Render(f.Data());
    EXPECT_NE(svg.find("<title>a&lt;b&gt;&amp;c&quot;.csv</title>"), std::string::npos);
    EXPECT_EQ(svg.find("a<b>"), std::string::npos);
}

// The text elements of a document with the boxes they take by the chart's own text widths.
struct TextBox {
    std::string text;
    double left, top, right, bottom;
};

std::string Unescaped(std::string text) {
    // The ampersand entity comes last, so that "&amp;lt;" turns back into the text "&lt;" and not
    // into "<". Resuming one character on keeps a replaced "&" from being read again as the start
    // of an entity.
    for (const auto& [entity, c] :
         {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}}) {
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
            text.replace(at, std::strlen(entity), c);
        }
    }
    return text;
}

// The value of an attribute in the markup of one element, or "" when it has none.
std::string Attribute(const std::string& element, const std::string& name) {
    // The leading space makes the whole name match: asking for "size" does not find "font-size".
    const std::size_t at = element.find(" " + name + "=\"");
    if (at == std::string::npos) {
        return "";
    }
    // The 3 covers the space, the equals sign and the opening quote around the name.
    const std::size_t begin = at + name.size() + 3;
    return element.substr(begin, element.find('"', begin) - begin);
}

std::vector<TextBox> TextBoxes(const std::string& svg) {
    std::vector<TextBox> boxes;
    // Every text element must carry x and y, because std::stod throws on the empty string that
    // stands for a missing attribute.
    for (std::size_t at = svg.find("<text "); at != std::string::npos; at = svg.find("<text ", at + 1)) {
        const std::size_t close = svg.find('>', at);
        const std::string element = svg.substr(at, close - at);
        const std::string text = Unescaped(svg.substr(close + 1, svg.find("</text>", close) - close - 1));
        const double x = std::stod(Attribute(element, "x"));
        const double y = std::stod(Attribute(element, "y"));
        const std::string anchor = Attribute(element, "text-anchor");
        const std::string size = Attribute(element, "font-size");
        const double font = size.empty() ? chart::LabelFontSize : std::stod(size);
        const double width = chart::TextWidth(text, font, Attribute(element, "font-weight") == "bold");
        // The offset from x to where the text starts: for a width of 40 it is -20 when anchored in
        // the middle, -40 at the end and 0 otherwise.
        const double start = anchor == "middle" ? -width / 2 : anchor == "end" ? -width : 0;
        // After the quarter turn the text runs towards smaller y and its ascent points left. A
        // middle-anchored text 40 wide at y = 100 has start = -20, so its box reaches from 100 +
        // 20 - 40 = 80 down to 120.
        if (Attribute(element, "transform")
                .starts_with("rotate(-90")) {  // turned about (x, y), reading upwards
            boxes.push_back(
                {text, x - chart::Ascent * font, y - start - width, x + chart::Descent * font, y - start});
        } else {
            boxes.push_back(
                {text, x + start, y - chart::Ascent * font, x + start + width, y + chart::Descent * font});
        }
    }
    return boxes;
}

TEST(WriteSvgChart, NoTextOverlapsOtherTextOrLeavesTheCanvas) {
    struct Case {
        const char* what;
        std::size_t bars;
        void (*change)(ChartFixture&);
    };
    const Case cases[] = {
        {"one bar", 1, [](ChartFixture&) {}},
        {"ten bars", 10, [](ChartFixture&) {}},
        {"a hundred thousand bars", 100'000, [](ChartFixture&) {}},
        {"intraday on an exchange's clock", 390,
         [](ChartFixture& f) {
             for (std::size_t i = 0; i < f.bars.size(); ++i) {
                 // One bar a minute from 14:30 UTC; the clock runs five hours behind, so the 390
                 // bars read 09:30 to 15:59 on it.
                 f.bars[i].Time = 11386 * 86400 + 14 * 3600 + 1800 + static_cast<std::int64_t>(i) * 60;
                 f.clock.push_back(f.bars[i].Time - 5 * 3600);
             }
             f.clockName = "UTC-05:00";
         }},
        {"seconds", 200,
         [](ChartFixture& f) {
             for (std::size_t i = 0; i < f.bars.size(); ++i) {
                 // The bars start 100 seconds before midnight UTC, so bar 100 falls on the next
                 // day and the labels have to cope with a change of date.
                 f.bars[i].Time = 11386 * 86400 - 100 + static_cast<std::int64_t>(i);
             }
         }},
        {"wide value labels", 50,
         [](ChartFixture& f) {
             for (BarRecord& b : f.bars) {
                 // All four prices get the same factor, which keeps high and low around the body
                 // while prices near 50 grow to about 1.65e13.
                 b.Open *= 3.3e11;
                 b.High *= 3.3e11;
                 b.Low *= 3.3e11;
                 b.Close *= 3.3e11;
             }
             for (double& v : f.values) {
                 v = v * 12345.678 - 1e6;
             }
         }},
        {"long title and series name", 30,
         [](ChartFixture& f) {
             f.title = std::string(300, 'W');
             f.name = "A series with a name far longer than the pane it is drawn in is high, " +
                      std::string(80, 'M');
         }},
        {"no times", 5000, [](ChartFixture& f) { f.hasTime = false; }},
        {"every price missing", 20,
         [](ChartFixture& f) {
             for (BarRecord& b : f.bars) {
                 b.Open = b.High = b.Low = b.Close = NaN;
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChartFixture f(c.bars);
        c.change(f);
        const std::vector<TextBox> boxes = TextBoxes(Render(f.Data()));
        // Guards the loops below, which would pass without checking anything if no text were
        // found.
        ASSERT_GT(boxes.size(), 5u);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const TextBox& a = boxes[i];
            EXPECT_TRUE(a.left >= 0 && a.right <= 1200 && a.top >= 0 && a.bottom <= 800)
                << "'" << a.text << "'";
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                const TextBox& b = boxes[j];
                // The comparisons are strict, so boxes that merely share an edge do not count as
                // overlapping.
                const bool overlap =
                    a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
                EXPECT_FALSE(overlap) << "'" << a.text << "' and '" << b.text << "'";
            }
        }
    }
}

TEST(WriteSvgChart, LongTitlesAreShortenedWithAnEllipsisBetweenCharacters) {
    ChartFixture f(10);
    f.title = "x";  // so that a cut at an even byte count would split a character
    for (int i = 0; i < 300; ++i) {
        f.title += "\xC3\xA9";  // "é", two bytes each
    }
    const std::string svg = Render(f.Data());
    // The title element keeps the full text; only the title drawn on the canvas is shortened.
    EXPECT_NE(svg.find("<title>" + f.title + "</title>"), std::string::npos);
    const std::vector<TextBox> boxes = TextBoxes(svg);
    ASSERT_FALSE(boxes.empty());
    // The drawn title is the first text element of the document, and the checks here rely on that
    // order.
    const std::string& shown = boxes.front().text;
    const std::string ellipsis = "\u2026";
    ASSERT_GT(shown.size(), 100u);
    ASSERT_LT(shown.size(), f.title.size());
    EXPECT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis);
    // Without its ellipsis, the shown text must be an unchanged beginning of the title.
    EXPECT_EQ(f.title.compare(0, shown.size() - ellipsis.size(), shown, 0, shown.size() - ellipsis.size()),
              0);
    EXPECT_EQ((shown.size() - ellipsis.size()) % 2, 1u);  // "x" and whole "é"s
    EXPECT_WELL_FORMED(svg);
    // A title that fits is shown whole.
    f.title = "ASI \xE2\x80\x94 ttrc.csv";
    EXPECT_EQ(TextBoxes(Render(f.Data())).front().text, f.title);
}

// The marker path's vertices.
std::size_t Markers(const std::string& svg) {
    const std::size_t at = svg.find("class=\"marker\"");
    if (at == std::string::npos) {
        return 0;
    }
    // Starts at the marker's class and takes the next d attribute, so d has to follow class in the
    // markup. Skipping 4 characters passes the opening quote, and each M up to the closing one
    // begins one marker.
    const std::size_t d = svg.find(" d=\"", at);
    return Count(svg.substr(d, svg.find('"', d + 4) - d), "M");
}

TEST(WriteSvgChart, ValuesWithoutNeighboursGetAMarker) {
    struct Case {
        const char* what;
        std::size_t bars;
        std::vector<std::size_t> unplotted;
        std::size_t markers;
    };
    const Case cases[] = {
        {"one bar", 1, {}, 1},
        {"ten bars", 10, {}, 0},
        {"lone values between gaps and at the ends", 10, {1, 3, 4, 7, 8}, 3},  // 0, 2, 9 alone; 5, 6 a line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChartFixture f(c.bars);
        for (std::size_t bar : c.unplotted) {
            f.plotted[bar] = 0;
        }
        EXPECT_EQ(Markers(Render(f.Data())), c.markers);
    }
}

TEST(WriteSvgChart, ClockTimesMustBeOnePerBar) {
    ChartFixture f(10);
    // Nine times for ten bars are refused, whereas an empty clock is accepted, as the other tests
    // leave it so.
    f.clock.assign(9, 0);
    std::ostringstream out;
    EXPECT_THROW(WriteSvgChart(out, f.Data()), std::invalid_argument);
}

TEST(WriteSvgChart, NoBarsSaysSo) {
    ChartFixture f(0);
    const std::string svg = Render(f.Data());
    EXPECT_NE(svg.find("No data"), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

// A pane with nothing to draw says why: nothing plotted, or nothing finite plotted.
TEST(WriteSvgChart, APaneWithoutALineSaysWhetherAnythingWasPlotted) {
    ChartFixture f(10);
    // Every value is still flagged as plotted here, so the pane blames the values themselves.
    f.values.assign(10, Inf);
    EXPECT_NE(Render(f.Data()).find(">No finite values: those plotted here are infinite or not numbers<"),
              std::string::npos);
    // The values stay infinite, but with no flag set the pane reports that nothing was plotted:
    // the flags decide before the values do.
    f.plotted.assign(10, 0);
    EXPECT_NE(Render(f.Data()).find(">No plotted values<"), std::string::npos);
}

TEST(WriteSvgChart, FewBarsGetOneCandleEach) {
    ChartFixture f(10);
    const std::string svg = Render(f.Data());
    // Each candle body is one closed sub-path of the up or the down path.
    EXPECT_EQ(Bodies(svg), 10u);
    EXPECT_NE(svg.find(">ASI</text>"), std::string::npos);
}

TEST(WriteSvgChart, AMillionBarsGiveABoundedDocument) {
    ChartFixture f(1'000'000);
    const std::string svg = Render(f.Data());
    // This is less than half a byte per bar, so the document cannot grow with the number of bars.
    EXPECT_LT(svg.size(), 400'000u);
    // One candle per pixel column of a chart about 1200 pixels wide.
    EXPECT_GT(Bodies(svg), 1000u);
    EXPECT_LT(Bodies(svg), 1200u);
    EXPECT_WELL_FORMED(svg);
}

TEST(WriteSvgChart, FailingStreamThrows) {
    ChartFixture f(10);
    std::ostringstream out;
    // The stream is bad before the first write, so nothing reaches it and the failure must surface
    // as an exception.
    out.setstate(std::ios::badbit);
    EXPECT_THROW(WriteSvgChart(out, f.Data()), std::runtime_error);
}

}  // namespace
