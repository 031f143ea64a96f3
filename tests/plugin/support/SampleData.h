// The bundled sample data (data/NAME.csv) against its golden values (tests/golden/NAME-asi.csv,
// computed independently by tests/golden/make_golden.py), bit for bit, through a full pass, bar by bar
// and in chunks: the one check that every build of the plug-in, loaded or linked in, passes.
#pragma once

#include "Records.h"

#include "common/TestFiles.h"

#include "PluginEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

inline std::vector<Ohlc> SampleBars(const std::string& name) {
    std::vector<Ohlc> bars;
    for (const auto& row : ReadRows(std::string(ASI_SOURCE_DIR) + "/data/" + name + ".csv")) {
        bars.push_back(
            {ParseDouble(row.at(1)), ParseDouble(row.at(2)), ParseDouble(row.at(3)), ParseDouble(row.at(4))});
    }
    return bars;
}

inline std::vector<std::uint64_t> GoldenBits(const std::string& name) {
    std::vector<std::uint64_t> bits;
    for (const auto& row : ReadRows(std::string(ASI_SOURCE_DIR) + "/tests/golden/" + name + "-asi.csv")) {
        bits.push_back(Bits(ParseDouble(row.at(1))));
    }
    return bits;
}

inline void ExpectGoldenValues(const std::string& name, PluginEntry execute) {
    const std::vector<Ohlc> bars = SampleBars(name);
    const std::vector<std::uint64_t> golden = GoldenBits(name);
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
            execute(record.get());
        }
        EXPECT_EQ(Bits(PlottedAsi(*record)), golden);
    }
}
