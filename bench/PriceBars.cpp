#include "PriceBars.h"

#include <algorithm>
#include <cstdint>

namespace {

// SplitMix64: tiny, fast and fully specified, so the bars do not depend on a library's
// distributions.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : State(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (State += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform in [low, high]; the tiny modulo bias does not matter here.
    std::int64_t Between(std::int64_t low, std::int64_t high) {
        return low + static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(high - low + 1));
    }

private:
    std::uint64_t State;
};

double Price(std::int64_t ticks) { return static_cast<double>(ticks) * 0.01; }

}  // namespace

std::vector<BarRecord> MakePriceBars(std::size_t count) {
    constexpr std::int64_t lowestTicks = 1000;
    SplitMix64 random(20240601);
    std::vector<BarRecord> bars;
    bars.reserve(count);
    std::int64_t close = 100000;  // 1000.00
    bool previousWasDoji = false;
    for (std::size_t i = 0; i < count; ++i) {
        std::int64_t open = close + random.Between(-3, 3);
        std::int64_t high = 0;
        std::int64_t low = 0;
        if (previousWasDoji && random.Between(0, 7) == 0) {
            // A bar without range after a bar without body: the divisor is zero.
            open = close;
            high = low = close = open;
        } else {
            close = std::max(lowestTicks, open + random.Between(-40, 40));
            high = std::max(open, close) + random.Between(0, 25);
            low = std::max<std::int64_t>(1, std::min(open, close) - random.Between(0, 25));
            if (random.Between(0, 7) == 0) {
                close = open;  // a doji
            }
            high = std::max({high, open, close});
            low = std::min({low, open, close});
        }
        previousWasDoji = open == close;
        bars.push_back(
            BarRecord{Price(open), Price(high), Price(low), Price(close), static_cast<std::int64_t>(i) * 60});
    }
    return bars;
}
