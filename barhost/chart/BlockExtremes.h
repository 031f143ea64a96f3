// Where the extremes of each block of bars are, for the HTML chart's block summaries: per block of
// 16 bars one byte, the index in it of its least value in the low four bits and of its greatest in
// the high four; per block of 256 bars two, the least's index in the low byte and the greatest's in
// the high one; the first of each where several are, as the page's script would find them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace chart {

inline constexpr std::size_t SmallBlock = 16;
inline constexpr std::size_t LargeBlock = 256;

// For values least(i) and greatest(i), the indexes in block j of `size` bars of its least and its
// greatest.
template <typename Least, typename Greatest>
std::pair<std::size_t, std::size_t> BlockExtremes(std::size_t j, std::size_t size, Least least,
                                                  Greatest greatest) {
    const std::size_t first = j * size;
    std::size_t low = first;
    std::size_t high = first;
    double lowValue = least(first);
    double highValue = greatest(first);
    for (std::size_t i = first + 1; i < first + size; ++i) {
        if (least(i) < lowValue) {
            lowValue = least(i);
            low = i;
        }
        if (greatest(i) > highValue) {
            highValue = greatest(i);
            high = i;
        }
    }
    return {low - first, high - first};
}

template <typename Least, typename Greatest>
std::uint8_t SmallBlockExtremes(std::size_t j, Least least, Greatest greatest) {
    const auto [low, high] = BlockExtremes(j, SmallBlock, least, greatest);
    return static_cast<std::uint8_t>(high << 4 | low);
}

template <typename Least, typename Greatest>
std::uint16_t LargeBlockExtremes(std::size_t j, Least least, Greatest greatest) {
    const auto [low, high] = BlockExtremes(j, LargeBlock, least, greatest);
    return static_cast<std::uint16_t>(high << 8 | low);
}

}  // namespace chart
