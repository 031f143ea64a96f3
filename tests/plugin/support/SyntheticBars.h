// Deterministic price series for tests: a random walk in cents, with a doji followed by a flat bar now
// and then so that zero divisors occur.
#pragma once

#include "Records.h"

#include <cstdint>
#include <vector>

inline std::vector<Ohlc> SyntheticBars(std::size_t count, std::uint64_t seed = 42) {
    std::uint64_t state = seed;
    auto next = [&state](int spread) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(spread));
    };
    std::vector<Ohlc> bars;
    int close = 10000;
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 29 == 27) {  // doji: closes at its open
            bars.push_back({close / 100.0, (close + 40) / 100.0, (close - 40) / 100.0, close / 100.0});
            continue;
        }
        if (i % 29 == 28) {  // flat, possibly gapping away
            const double level = (close + (next(3) - 1) * 25) / 100.0;
            bars.push_back({level, level, level, level});
            close = static_cast<int>(level * 100 + 0.5);
            continue;
        }
        const int open = close + next(41) - 20;
        close = open + next(201) - 100;
        const int high = (open > close ? open : close) + next(50);
        const int low = (open < close ? open : close) - next(50);
        bars.push_back({open / 100.0, high / 100.0, low / 100.0, close / 100.0});
    }
    return bars;
}
