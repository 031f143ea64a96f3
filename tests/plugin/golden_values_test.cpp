// The bundled sample data against golden values computed independently (tests/golden/make_golden.py),
// bit for bit, through a full pass, bar by bar, and in chunks. Every build type runs this same test, so
// Debug, Release and sanitizer builds are shown to agree.
#include "support/LoadedPlugin.h"
#include "support/Records.h"

#include "common/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<Ohlc> SampleBars(const std::string& name) {
    std::vector<Ohlc> bars;
    for (const auto& row : ReadRows(std::string(ASI_SOURCE_DIR) + "/data/" + name + ".csv")) {
        bars.push_back(
            {ParseDouble(row.at(1)), ParseDouble(row.at(2)), ParseDouble(row.at(3)), ParseDouble(row.at(4))});
    }
    return bars;
}

std::vector<std::uint64_t> GoldenBits(const std::string& name) {
    std::vector<std::uint64_t> bits;
    for (const auto& row : ReadRows(std::string(ASI_SOURCE_DIR) + "/tests/golden/" + name + "-asi.csv")) {
        bits.push_back(Bits(ParseDouble(row.at(1))));
    }
    return bits;
}

class GoldenValues : public testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(GoldenValues, FullPassBarByBarAndChunksMatchBitForBit) {
    const LoadedPlugin plugin;
    const std::vector<Ohlc> bars = SampleBars(GetParam());
    const std::vector<std::uint64_t> golden = GoldenBits(GetParam());
    ASSERT_EQ(bars.size(), golden.size());
    ASSERT_GT(bars.size(), 100u);

    for (const std::size_t chunk : {bars.size(), std::size_t{1}, std::size_t{97}}) {
        SCOPED_TRACE("chunk of " + std::to_string(chunk) + " bars");
        auto record = MakeRecord({});
        for (std::size_t fed = 0; fed < bars.size(); fed += chunk) {
            for (std::size_t i = fed; i < std::min(fed + chunk, bars.size()); ++i) {
                PrimaryBars(*record).push_back(ToBar(bars[i]));
            }
            record->CurBar = static_cast<std::int32_t>(fed);
            plugin.Execute(record.get());
        }
        EXPECT_EQ(Bits(PlottedAsi(*record)), golden);
    }
}

INSTANTIATE_TEST_SUITE_P(SampleData, GoldenValues, testing::Values("ttrc", "msft"));
