// Series storage of a whole pass through the loaded plug-in: exactly one double per bar in each of
// the three series (24 bytes per bar), and no array moved when a filled record is computed again.
#include "support/LoadedPlugin.h"
#include "support/Records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Bars with ranges and gaps of their own, so every branch of the formula is taken now and then.
std::vector<Ohlc> VariedBars(std::size_t count) {
    std::vector<Ohlc> bars;
    for (std::size_t i = 0; i < count; ++i) {
        const double c = 100.0 + static_cast<double>((i * 7) % 13) * 0.25;
        const double spread = static_cast<double>(i % 3) * 0.5;
        bars.push_back({c - 0.25 * static_cast<double>(i % 2), c + spread, c - spread, c});
    }
    return bars;
}

}  // namespace

TEST(SeriesStorage, AFullPassOnAFreshRecordHoldsOneDoublePerBarInEachSeries) {
    const LoadedPlugin plugin;
    struct Case {
        std::size_t Bars;
        std::int32_t FirstBar;  // the bar the host starts the fresh record at
    };
    for (const Case& c :
         {Case{1, 0}, Case{2, 0}, Case{1000, 0}, Case{4097, 0}, Case{1000, 600}, Case{1000, 999}}) {
        SCOPED_TRACE(std::to_string(c.Bars) + " bars from bar " + std::to_string(c.FirstBar));
        auto record = MakeRecord(VariedBars(c.Bars));
        record->CurBar = c.FirstBar;
        plugin.Execute(record.get());

        ASSERT_EQ(record->SeriesData.size(), 3u);
        for (const std::vector<double>& values : record->SeriesData) {
            EXPECT_EQ(values.size(), c.Bars);
            EXPECT_EQ(values.capacity(), c.Bars);
        }
    }
}

TEST(SeriesStorage, RecomputingAFilledRecordMovesNoArray) {
    const LoadedPlugin plugin;
    auto record = MakeRecord(VariedBars(1000));
    plugin.Execute(record.get());
    ASSERT_EQ(record->SeriesData.size(), 3u);
    std::vector<const double*> arrays;
    for (const std::vector<double>& values : record->SeriesData) {
        arrays.push_back(values.data());
    }

    // A full recompute, then the last bar alone, as a host does on load and on a tick.
    for (const std::int32_t firstBar : {0, 999}) {
        SCOPED_TRACE("from bar " + std::to_string(firstBar));
        record->CurBar = firstBar;
        plugin.Execute(record.get());
        for (std::size_t slot = 0; slot < arrays.size(); ++slot) {
            EXPECT_EQ(record->SeriesData[slot].data(), arrays[slot]);
            EXPECT_EQ(record->SeriesData[slot].size(), 1000u);
            EXPECT_EQ(record->SeriesData[slot].capacity(), 1000u);
        }
    }
}
