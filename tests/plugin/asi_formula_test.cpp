// The swing index of a bar in the cases that decide it: zero divisors (exact and tolerant), gaps and
// ranges within the tolerance of each other, NaN prices.
#include "support/CallRecorder.h"
#include "support/LoadedPlugin.h"
#include "support/Records.h"
#include "support/SameDouble.h"

#include "common/Series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct Run {
    std::unique_ptr<CQWBaseData> Record;
    CallRecorder Recorder;
    std::vector<double> Swing() const { return SeriesOf(*Record, SwingIndexKey); }
    std::vector<double> Total() const { return SeriesOf(*Record, RunningTotalKey); }
};

std::unique_ptr<Run> RunBars(const std::vector<Ohlc>& bars) {
    auto run = std::make_unique<Run>();
    run->Record = MakeRecord(bars);
    run->Record->Observer = &run->Recorder;
    LoadedPlugin().Execute(run->Record.get());
    return run;
}

// IIF calls by bar.
std::vector<std::optional<RecordedCall>> IifByBar(const Run& run, std::size_t bars) {
    std::vector<std::optional<RecordedCall>> byBar(bars);
    for (const RecordedCall& c : run.Recorder.Only(CHostOp::IIF)) {
        byBar.at(static_cast<std::size_t>(c.Call.CurBar)) = c;
    }
    return byBar;
}

// A bar that closes at its open, so the next bar's previous body is zero.
const Ohlc Doji = {10, 11, 9, 10};

}  // namespace

TEST(AsiFormula, ZeroDivisorCarriesTheStoredSwingIndex) {
    struct Case {
        std::string What;
        std::vector<Ohlc> Bars;  // the last bar is the one in question
        bool Carried;            // else assigned
    };
    const std::vector<Case> cases = {
        {"high equals low at the previous close", {{9, 12, 8, 11}, Doji, {10, 10, 10, 10}}, true},
        {"high equals low, gapping away from the previous close",
         {{9, 12, 8, 11}, Doji, {12, 12, 12, 12}},
         true},
        {"range inside the tolerance", {{9, 12, 8, 11}, Doji, {10, 10 + 5e-8, 10, 10}}, true},
        {"range just outside the tolerance", {{9, 12, 8, 11}, Doji, {10, 10 + 2e-7, 10, 10}}, false},
        {"previous body inside the tolerance",
         {{9, 12, 8, 11}, {10, 11, 9, 10 + 3e-7}, {12, 12, 12, 12}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const auto run = RunBars(c.Bars);
        const std::size_t last = c.Bars.size() - 1;
        const std::vector<double> swing = run->Swing();
        const std::vector<double> total = run->Total();
        EXPECT_EQ(IifByBar(*run, c.Bars.size())[last].has_value(), !c.Carried);
        if (c.Carried) {
            EXPECT_SAME_DOUBLE(swing[last], swing[last - 1]);
            EXPECT_SAME_DOUBLE(total[last], total[last - 1] + swing[last - 1]);
        } else {
            EXPECT_NE(swing[last], swing[last - 1]);
        }
        EXPECT_SAME_DOUBLE(SeriesOf(*run->Record, SumArgumentKey)[last], swing[last]);
    }
}

TEST(AsiFormula, AFlatFirstBarHasSwingIndexZero) {
    const auto run = RunBars({{5, 5, 5, 5}, {5, 5, 5, 5}, {5, 6, 4, 5.5}});
    EXPECT_EQ(run->Swing()[0], 0.0);
    EXPECT_EQ(run->Swing()[1], 0.0);
    EXPECT_EQ(run->Total()[1], 0.0);
    EXPECT_EQ(run->Recorder.Only(CHostOp::IIF).size(), 1u);
    EXPECT_NE(run->Swing()[2], 0.0);
}

TEST(AsiFormula, GapsWithinTheToleranceSelectTheLowGap) {
    // Previous close 10 and previous body 0; high gap and low gap 2 apart by 5e-8 only.
    const auto run = RunBars({{9, 12, 8, 11}, Doji, {11, 12 + 5e-8, 8, 11}});
    const auto iif = IifByBar(*run, 3)[2];
    ASSERT_TRUE(iif.has_value());
    EXPECT_FALSE(iif->Call.Flag);
    EXPECT_GT(iif->Call.Number[0], iif->Call.Number[1]);  // the high gap is the larger double
    EXPECT_SAME_DOUBLE(iif->Call.Result, iif->Call.Number[1]);
}

TEST(AsiFormula, HighGapWithinTheToleranceOfTheRangeSkipsTheFirstCase) {
    // Previous close 9 (body 1); low 5e-8 above it: the high gap exceeds the range by only 5e-8, so
    // the divisor is body / 4 + range rather than high gap - low gap / 2 + body / 4.
    const Ohlc previous = {10, 11, 8, 9};
    const Ohlc bar = {9.5, 12, 9 + 5e-8, 11};
    const auto run = RunBars({{9, 12, 8, 11}, previous, bar});
    const double highGap = std::fabs(bar.High - previous.Close);
    const double lowGap = std::fabs(bar.Low - previous.Close);
    const double range = std::fabs(bar.High - bar.Low);
    const double body = std::fabs(previous.Close - previous.Open);
    const double move = ((bar.Close - previous.Close) + (previous.Close - previous.Open) * 0.25) +
                        (bar.Close - bar.Open) * 0.5;
    const double thirdCase = body * 0.25 + range;
    const double firstCase = (highGap - lowGap * 0.5) + body * 0.25;
    ASSERT_NE(thirdCase, firstCase);
    EXPECT_SAME_DOUBLE(run->Swing()[2], (50.0 * move) / thirdCase * highGap);
}

TEST(AsiFormula, NaNPricePropagatesToEveryLaterTotal) {
    const auto run = RunBars({{9, 12, 8, 11}, {11, NaN, 10, 11.5}, {11.5, 13, 11, 12}, {12, 13, 11, 12.5}});
    EXPECT_FALSE(std::isnan(run->Total()[0]));
    EXPECT_TRUE(std::isnan(run->Swing()[1]));
    EXPECT_FALSE(std::isnan(run->Swing()[2]));
    for (std::size_t bar = 1; bar < 4; ++bar) {
        EXPECT_TRUE(std::isnan(run->Total()[bar])) << bar;
        EXPECT_TRUE(std::isnan(run->Record->Plots.at("ASI").Values[bar])) << bar;
    }
    // The NaN high gap took the first case, so the divisor was NaN and not zero: IIF was called.
    EXPECT_TRUE(IifByBar(*run, 4)[1].has_value());
}
