// Prices that stand alone and stretch the price scale, and what the charts say of them.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/LoneExtremes.h"

namespace {

// Each case replaces one of eight identical calm bars and compares two parallel lists: the
// positions reported and whether each report is of a high or a low.
TEST(LoneExtremes, AHighOrLowFarBeyondItsBarAndTheBarsBesideIt) {
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    const BarRecord calm{10, 11, 9, 10.5, 0};
    struct Case {
        const char* what;
        BarRecord odd;
        std::size_t at;  // where it goes among eight calm bars
        std::vector<std::size_t> bars;
        std::vector<bool> highs;
    };
    const Case cases[] = {
        {"a high of a billion", {10, 1e9, 9, 10.5, 0}, 4, {4}, {true}},
        {"a low of a hundredth", {10, 11, 0.01, 10.5, 0}, 4, {4}, {false}},
        {"the first bar's high", {10, 60, 9, 10.5, 0}, 0, {0}, {true}},
        {"the last bar's low", {10, 11, 1.5, 10.5, 0}, 7, {7}, {false}},
        {"a wide bar, but not five times", {10, 54, 2, 10.5, 0}, 4, {}, {}},
        // The whole bar far away is the reader's warning (a bar far from both neighbours).
        {"a bar of another instrument", {1000, 1100, 900, 1050, 0}, 4, {}, {}},
        {"negative prices are no scale", {-10, 1e9, -11, -10.5, 0}, 4, {}, {}},
        {"not a number", {10, NaN, 9, 10.5, 0}, 4, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BarRecord> bars(8, calm);
        // The odd bar overwrites a calm one, so there are still eight bars; at 0 or 7 it has a
        // neighbour on one side only.
        bars[c.at] = c.odd;
        std::vector<std::size_t> found;
        std::vector<bool> highs;
        for (const chart::LoneExtreme& lone : chart::LoneExtremes(bars)) {
            found.push_back(lone.Bar);
            highs.push_back(lone.High);
        }
        EXPECT_EQ(found, c.bars);
        EXPECT_EQ(highs, c.highs);
    }
}

TEST(LoneExtremes, TheNoteNamesTheFirstFewByTheirTimes) {
    std::vector<BarRecord> bars;
    for (int i = 0; i < 10; ++i) {
        // The odd i, 1, 3, 5, 7 and 9, get the high of 1e9. Of these five bars the note names
        // three and counts the other 2.
        bars.push_back({10, i % 2 == 1 ? 1e9 : 11, 9, 10.5, 1709251200 + 86400 * i});  // from 2024-03-01
    }
    ChartData data;
    data.Bars = bars;
    data.HasTime = true;
    const std::string note = chart::LoneExtremesNote(data);
    // A search by rfind from position 0 can match only at the start, so this fixes how the note
    // begins and leaves its ending free.
    EXPECT_EQ(
        note.rfind(
            "the high 1e+09 of the bar of 2024-03-02; the high 1e+09 of the bar of 2024-03-04; the high "
            "1e+09 of the bar of 2024-03-06 and 2 more lie more than 5 times beyond",
            0),
        0u)
        << note;
    // The view now holds bar 0 alone, whose high is 11. With no lone extreme to report, the note
    // is empty.
    data.Bars = std::span(bars).first(1);
    EXPECT_EQ(chart::LoneExtremesNote(data), "");
}

}  // namespace
