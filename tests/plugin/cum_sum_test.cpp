// The cumulative sum: restart on the first bar, re-evaluated bars, creation above bar 0, skipped bars.
#include "support/Records.h"
#include "support/SameDouble.h"

#include "formulas/CumSum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// One CumSum call: CurBar is set to Bar, Argument is the value to add, and ExpectedTotal is what
// the call returns.
struct Step {
    std::int32_t Bar;
    double Argument;
    double ExpectedTotal;
};

}  // namespace

// Each case replays its steps on one record, so what a step stores is what later steps build on. A
// total is the stored total of the bar before plus the argument, which is why evaluating bar 2
// again with 4 instead of 3 gives 3 + 4 = 7 and not 10.
TEST(CumSum, RunningTotalsByScenario) {
    struct Case {
        std::string What;
        std::vector<Step> Steps;
        // Holds one entry up to the highest bar reached. Entries above a re-evaluated bar keep
        // their old totals until they are evaluated again: after the restart {5, 6, 6}, the last 6
        // is left from the first pass.
        std::vector<double> FinalTotals;  // the sum's series afterwards
    };
    const std::vector<Case> cases = {
        {"a forward pass", {{0, 1, 1}, {1, 2, 3}, {2, 3, 6}, {3, 4, 10}}, {1, 3, 6, 10}},
        {"the first bar restarts the sum",
         {{0, 1, 1}, {1, 2, 3}, {2, 3, 6}, {0, 5, 5}, {1, 1, 6}},
         {5, 6, 6}},
        {"a bar evaluated again is not counted twice",
         {{0, 1, 1}, {1, 2, 3}, {2, 3, 6}, {2, 3, 6}, {2, 4, 7}},
         {1, 3, 7}},
        {"an earlier bar evaluated again starts from the bar before it",
         {{0, 1, 1}, {1, 2, 3}, {2, 3, 6}, {1, 10, 11}},
         {1, 11, 6}},
        {"created above bar 0: the sum runs from there", {{3, 4, 4}, {4, 1, 5}}, {0, 0, 0, 4, 5}},
        {"skipped bars carry the last total", {{0, 1, 1}, {1, 2, 3}, {4, 10, 13}}, {1, 3, 3, 3, 13}},
        {"NaN stays until a restart",
         {{0, 1, 1}, {1, NaN, NaN}, {2, 3, NaN}, {0, 2, 2}, {1, 3, 5}},
         {2, 5, NaN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto record = MakeRecord(std::vector<Ohlc>(10, {1, 2, 0.5, 1.5}));
        CSystemFuncs funcs(record.get());
        for (const Step& step : c.Steps) {
            SCOPED_TRACE("bar " + std::to_string(step.Bar));
            // CurBar tells CumSum which bar it is at, so it has to be set before the call.
            record->CurBar = step.Bar;
            const SeriesVar argument(step.Argument, "/arg", record.get(), false);
            const double total = CumSum(&funcs, "/sum", argument);
            // NaN compares unequal to itself, so it needs a check of its own.
            if (std::isnan(step.ExpectedTotal)) {
                EXPECT_TRUE(std::isnan(total)) << total;
            } else {
                EXPECT_SAME_DOUBLE(total, step.ExpectedTotal);
            }
            EXPECT_EQ(record->CurBar, step.Bar);
        }
        const std::vector<double>& totals =
            record->SeriesData.at(static_cast<std::size_t>(record->SeriesIndex.at("/sum/v1")));
        // Stops the test here on a mismatch, since the loop below indexes FinalTotals by the
        // length of totals.
        ASSERT_EQ(totals.size(), c.FinalTotals.size());
        for (std::size_t i = 0; i < totals.size(); ++i) {
            if (std::isnan(c.FinalTotals[i])) {
                EXPECT_TRUE(std::isnan(totals[i])) << "bar " << i;
            } else {
                EXPECT_SAME_DOUBLE(totals[i], c.FinalTotals[i]) << "bar " << i;
            }
        }
    }
}

TEST(CumSum, AddsThePreviousTotalFirstAsOneDoubleAddition) {
    // Values that do not add exactly: the total must be the left-to-right sum from the first bar.
    auto record = MakeRecord(std::vector<Ohlc>(100, {1, 2, 0.5, 1.5}));
    CSystemFuncs funcs(record.get());
    double expected = 0.0;
    for (std::int32_t bar = 0; bar < 100; ++bar) {
        const double value = 0.1 * (bar + 1) / 3.0;
        // Bar 0 takes the value itself and later bars add to the previous total, in the same
        // operand order as the sum, because another grouping could round differently.
        expected = bar == 0 ? value : expected + value;
        record->CurBar = bar;
        const double total = CumSum(&funcs, "/sum", SeriesVar(value, "/arg", record.get(), false));
        EXPECT_SAME_DOUBLE(total, expected);
    }
}
