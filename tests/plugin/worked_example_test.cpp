// The four-bar worked example, column by column, through the loaded plug-in and through linked code.
#include "support/CallRecorder.h"
#include "support/LoadedPlugin.h"
#include "support/Records.h"
#include "support/SameDouble.h"

#include "common/Series.h"
#include "common/WorkedExample.h"

#include "SysFuncs.h"
#include "formulas/ASIBody.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The example's intermediate columns, bar by bar; its bars and totals are in the data file.
struct ExampleRow {
    double HighGap, LowGap, Range, PrevBody, Divisor, Move;
    bool DivisorIsZero;
    double LargerGap, SwingIndex;
};

const std::vector<ExampleRow> Expected = {
    {1, 2, 3, 1, 3.25, 0.75, false, 2, 23.076923076923077},
    {3, 1, 2, 1, 2.75, 3.25, false, 3, 177.27272727272728},
    {1, 2.5, 1.5, 1, 2.25, -1.75, false, 2.5, -97.22222222222221},
    {0, 0, 0, 0, 0, 0, true, 0, -97.22222222222221},
};

void ExpectWorkedExample(CQWBaseData& record, const CallRecorder& recorder) {
    // The host's Abs results are the gaps, range and body, in that order on every bar; its IIF result
    // is the larger gap, on the bars whose divisor is not zero.
    const std::vector<RecordedCall> abs = recorder.Only(CHostOp::Abs);
    const std::vector<RecordedCall> iif = recorder.Only(CHostOp::IIF);
    const std::vector<double>& totals = TheWorkedExample().Totals;
    ASSERT_EQ(totals.size(), Expected.size());
    ASSERT_EQ(abs.size(), 4 * Expected.size());
    ASSERT_EQ(iif.size(), 3u);
    for (std::size_t bar = 0; bar < Expected.size(); ++bar) {
        SCOPED_TRACE("bar " + std::to_string(bar));
        const ExampleRow& row = Expected[bar];
        EXPECT_SAME_DOUBLE(abs[4 * bar + 0].Call.Result, row.HighGap);
        EXPECT_SAME_DOUBLE(abs[4 * bar + 1].Call.Result, row.LowGap);
        EXPECT_SAME_DOUBLE(abs[4 * bar + 2].Call.Result, row.Range);
        EXPECT_SAME_DOUBLE(abs[4 * bar + 3].Call.Result, row.PrevBody);
        if (!row.DivisorIsZero) {
            EXPECT_SAME_DOUBLE(iif[bar].Call.Result, row.LargerGap);
            // Divisor and Move of the table give the swing index the plug-in stored.
            EXPECT_SAME_DOUBLE((50.0 * row.Move) / row.Divisor * row.LargerGap, row.SwingIndex);
        }
        EXPECT_SAME_DOUBLE(SeriesOf(record, SwingIndexKey).at(bar), row.SwingIndex);
        EXPECT_SAME_DOUBLE(SeriesOf(record, SumArgumentKey).at(bar), row.SwingIndex);
        EXPECT_SAME_DOUBLE(SeriesOf(record, RunningTotalKey).at(bar), totals[bar]);
        EXPECT_SAME_DOUBLE(record.Plots.at("ASI").Values[bar], totals[bar]);
        EXPECT_EQ(record.Plots.at("ASI").Plotted[bar], 1);
    }

    const CSeriesIndex registry = {{"/v1", 0}, {"/s_ASI,3", 1}, {"/s_ASI,2/v1", 2}};
    EXPECT_EQ(record.SeriesIndex, registry);
    EXPECT_EQ(record.SeriesData.size(), 3u);
    for (const std::vector<double>& series : record.SeriesData) {
        EXPECT_EQ(series.size(), Expected.size());
    }
    EXPECT_EQ(record.BarsBackDeficit, 1);
    EXPECT_EQ(record.BarsBackExceeded, 1);
    EXPECT_EQ(record.CurBar, 3);
    EXPECT_EQ(record.DataIndex, 0);
    EXPECT_EQ(record.Plots.size(), 1u);
}

}  // namespace

TEST(WorkedExample, ThroughTheLoadedPlugin) {
    const LoadedPlugin plugin;
    auto record = MakeRecord(WorkedExampleBars());
    CallRecorder recorder;
    record->Observer = &recorder;
    plugin.Execute(record.get());
    ExpectWorkedExample(*record, recorder);
}

TEST(WorkedExample, ThroughLinkedFormulaCode) {
    auto record = MakeRecord(WorkedExampleBars());
    CallRecorder recorder;
    record->Observer = &recorder;
    {
        CSystemFuncs funcs(record.get());
        for (std::int32_t bar = 0; bar < 4; ++bar) {
            record->CurBar = bar;
            ASIBody(&funcs, "");
            funcs.BarCheckout();
        }
    }
    ExpectWorkedExample(*record, recorder);
}
