/*
 * Finds highs and lows that stand more than FarFactor beyond their surroundings and words them as
 * a note for the reader of a chart. One pass over the bars yields the lone prices in bar order,
 * and the note names the first of them by time or index. The one-argument form of the note runs
 * that pass itself; the other takes a result already computed, whose indices must belong to the
 * same data.
 */
#include "chart/LoneExtremes.h"

#include <algorithm>
#include <charconv>

#include <reader/SuspiciousBars.h>
#include <text/Calendar.h>

#include "chart/TimeAxis.h"

namespace chart {

std::vector<LoneExtreme> LoneExtremes(std::span<const BarRecord> bars) {
    std::vector<LoneExtreme> out;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const BarRecord& bar = bars[i];
        const double top = std::max(bar.Open, bar.Close);
        const double bottom = std::min(bar.Open, bar.Close);
        // Nearly every bar is none: its high and low lie near its open and close. (Comparisons with
        // NaN are false: such a bar is none either.)
        if (!(bar.High > top * FarFactor) && !(bar.Low > 0 && bar.Low * FarFactor < bottom)) {
            continue;
        }
        // Neighbours can only raise highest and lower lowest, so the quick test above drops no bar
        // that the full test would keep.
        double highest = top;
        double lowest = bottom;
        for (const std::size_t j : {i - 1, i + 1}) {
            if (j < bars.size()) {  // i - 1 wraps around for the first bar
                // The running value goes first in both calls: a neighbour's NaN then compares
                // false and leaves it as it was.
                highest = std::max(highest, bars[j].High);
                lowest = std::min(lowest, bars[j].Low);
            }
        }
        // A ratio says nothing about prices at or below zero, hence lowest > 0. The high is tested
        // first, and a bar gives at most one entry.
        if (lowest > 0 && bar.High > highest * FarFactor) {
            out.push_back({i, true, bar.High});
        } else if (lowest > 0 && bar.Low > 0 && bar.Low * FarFactor < lowest) {
            out.push_back({i, false, bar.Low});
        }
    }
    return out;
}

namespace {

// Without a precision, to_chars writes the fewest digits that read back as the same double, which
// fit in 32 characters. It writes no terminator, so ptr marks the end.
std::string Shortest(double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string BarName(const ChartData& data, std::size_t bar) {
    if (!data.HasTime) {
        return "bar " + std::to_string(bar);
    }
    // ClockTimes, where present, runs parallel to Bars and takes precedence over the bar's own
    // time.
    const std::int64_t t = data.ClockTimes.empty() ? data.Bars[bar].Time : data.ClockTimes[bar];
    std::string name = "the bar of " + DateText(t);
    if (text::SplitDays(t).Second != 0) {
        name += " " + ClockText(t, false);
    }
    return name;
}

}  // namespace

std::string LoneExtremesNote(const ChartData& data) {
    return LoneExtremesNote(data, LoneExtremes(data.Bars));
}

std::string LoneExtremesNote(const ChartData& data, const std::vector<LoneExtreme>& lone) {
    if (lone.empty()) {
        return {};
    }
    std::string note;
    constexpr std::size_t Named = 3;
    for (std::size_t k = 0; k < std::min(lone.size(), Named); ++k) {
        note += k == 0 ? "" : "; ";
        note += std::string(lone[k].High ? "the high " : "the low ") + Shortest(lone[k].Price) + " of " +
                BarName(data, lone[k].Bar);
    }
    // Five lone prices give three named ones and " and 2 more".
    if (lone.size() > Named) {
        note += " and " + std::to_string(lone.size() - Named) + " more";
    }
    const auto factor = std::to_string(static_cast<int>(FarFactor));
    const bool one = lone.size() == 1;
    return note + (one ? " lies" : " lie") + " more than " + factor + " times beyond the rest of " +
           (one ? "its bar" : "their bars") + " and the bars beside " + (one ? "it" : "them") +
           ", and the chart's price scale takes " + (one ? "it" : "them") +
           " in (on the HTML chart, the log scale, L, or a drag on the price scale brings the other bars "
           "closer)";
}

}  // namespace chart
