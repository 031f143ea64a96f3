// Several Execute calls on one record: bar by bar as bars arrive, in chunks, the last bar again, and a
// second pass from bar 0.
#include "support/LoadedPlugin.h"
#include "support/Records.h"
#include "support/SameDouble.h"
#include "support/SyntheticBars.h"

#include "common/Series.h"
#include "common/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void ExpectSameState(const CQWBaseData& actual, const CQWBaseData& expected) {
    EXPECT_EQ(Bits(PlottedAsi(actual)), Bits(PlottedAsi(expected)));
    EXPECT_EQ(actual.SeriesIndex, expected.SeriesIndex);
    ASSERT_EQ(actual.SeriesData.size(), expected.SeriesData.size());
    for (std::size_t slot = 0; slot < expected.SeriesData.size(); ++slot) {
        EXPECT_EQ(Bits(actual.SeriesData[slot]), Bits(expected.SeriesData[slot])) << "slot " << slot;
    }
    EXPECT_EQ(actual.BarsBackDeficit, expected.BarsBackDeficit);
    EXPECT_EQ(actual.BarsBackExceeded, expected.BarsBackExceeded);
    EXPECT_EQ(actual.CurBar, expected.CurBar);
}

// Feeds the bars in chunks of the given sizes (cycled), calling Execute from the first new bar.
void FeedInChunks(const LoadedPlugin& plugin, CQWBaseData& record, const std::vector<Ohlc>& bars,
                  const std::vector<std::size_t>& chunks) {
    std::size_t fed = 0;
    for (std::size_t i = 0; fed < bars.size(); ++i) {
        const std::size_t n = std::min(chunks[i % chunks.size()], bars.size() - fed);
        for (std::size_t k = 0; k < n; ++k) {
            PrimaryBars(record).push_back(ToBar(bars[fed + k]));
        }
        record.CurBar = static_cast<std::int32_t>(fed);
        plugin.Execute(&record);
        fed += n;
    }
}

}  // namespace

TEST(ExecuteCalls, BarByBarAndInChunksEqualsOneFullPass) {
    const LoadedPlugin plugin;
    const std::vector<Ohlc> bars = SyntheticBars(600);
    auto full = MakeRecord(bars);
    plugin.Execute(full.get());
    ASSERT_EQ(PlottedAsi(*full).size(), bars.size());

    const std::vector<std::vector<std::size_t>> feeds = {{1}, {2}, {3, 1, 7}, {50}, {599, 1}, {600}};
    for (const auto& chunks : feeds) {
        SCOPED_TRACE("first chunk " + std::to_string(chunks.front()));
        auto record = MakeRecord({});
        FeedInChunks(plugin, *record, bars, chunks);
        ExpectSameState(*record, *full);
    }
}

TEST(ExecuteCalls, TheLastBarAgainGivesTheSameValues) {
    const LoadedPlugin plugin;
    const std::vector<Ohlc> bars = SyntheticBars(100);
    auto record = MakeRecord(bars);
    plugin.Execute(record.get());
    auto once = MakeRecord(bars);
    plugin.Execute(once.get());
    for (int repeat = 0; repeat < 3; ++repeat) {
        record->CurBar = 99;
        plugin.Execute(record.get());
    }
    ExpectSameState(*record, *once);
}

TEST(ExecuteCalls, TickUpdatesOfTheLastBarEndAtTheFullPassOfTheFinalBar) {
    // The live case: the last bar changes as trades arrive and is computed again each time.
    const LoadedPlugin plugin;
    std::vector<Ohlc> bars = SyntheticBars(50);
    auto live = MakeRecord({bars.begin(), bars.end() - 1});
    plugin.Execute(live.get());
    const std::vector<double> closes = {100.5, 99.25, 101.0, bars.back().Close};
    Ohlc tick = bars.back();
    for (double close : closes) {
        tick.Close = close;
        tick.High = std::max(tick.High, close);
        tick.Low = std::min(tick.Low, close);
        if (PrimaryBars(*live).size() < bars.size()) {
            PrimaryBars(*live).push_back(ToBar(tick));
        } else {
            PrimaryBars(*live).back() = ToBar(tick);
        }
        live->CurBar = 49;
        plugin.Execute(live.get());
    }
    bars.back() = tick;
    auto full = MakeRecord(bars);
    plugin.Execute(full.get());
    ExpectSameState(*live, *full);
}

TEST(ExecuteCalls, ASecondPassFromBarZeroCarriesTheLatestStoredSwingIndex) {
    // Bar 3 has a zero divisor (high equals low after a bar that closed at its open). On the first
    // pass it carries bar 2's swing index; on a second pass from bar 0 the swing index series already
    // holds bar 4's value as its latest, and that is what bar 3 carries.
    std::vector<Ohlc> bars = WorkedExampleBars();
    bars.push_back({11.5, 13, 11, 12.75});
    const LoadedPlugin plugin;
    auto record = MakeRecord(bars);
    plugin.Execute(record.get());
    const std::vector<double> swing = SeriesOf(*record, SwingIndexKey);
    const std::vector<double> first = PlottedAsi(*record);
    EXPECT_SAME_DOUBLE(swing[3], swing[2]);
    ASSERT_NE(swing[4], swing[2]);

    record->CurBar = 0;
    plugin.Execute(record.get());
    const std::vector<double> second = PlottedAsi(*record);
    for (std::size_t bar = 0; bar < 3; ++bar) {
        EXPECT_SAME_DOUBLE(second[bar], first[bar]) << bar;
    }
    EXPECT_SAME_DOUBLE(SeriesOf(*record, SwingIndexKey)[3], swing[4]);
    EXPECT_SAME_DOUBLE(second[3], first[2] + swing[4]);
    EXPECT_SAME_DOUBLE(second[4], (first[2] + swing[4]) + swing[4]);
    EXPECT_EQ(SeriesOf(*record, SwingIndexKey).size(), 5u);
}

TEST(ExecuteCalls, ARecordWithoutEarlierSeriesStartingAboveBarZero) {
    // A host that starts at bar 3 on an empty registry: every series is made at bar 3 with bars 0 to 3
    // filled, and the sum runs from bar 3.
    const LoadedPlugin plugin;
    const std::vector<Ohlc> bars = SyntheticBars(8);
    auto record = MakeRecord(bars);
    record->CurBar = 3;
    plugin.Execute(record.get());
    const CPlotSeries& plot = record->Plots.at("ASI");
    EXPECT_EQ(plot.Plotted, (std::vector<std::uint8_t>{0, 0, 0, 1, 1, 1, 1, 1}));
    EXPECT_SAME_DOUBLE(plot.Values[3], SeriesOf(*record, SwingIndexKey)[3]);
    EXPECT_EQ(SeriesOf(*record, RunningTotalKey)[0], 0.0);
    EXPECT_EQ(record->BarsBackDeficit, 0);
}
