// Where the extremes of each block of 16 bars are, for the HTML chart's block summaries: one byte per
// block, the index in it of its least value in the low four bits and of its greatest in the high
// four, the first of each where several are (the page's script reads them as it would find them).
#pragma once

#include <cstddef>
#include <cstdint>

namespace chart {

inline constexpr std::size_t ExtremesBlock = 16;

// For values least(i) and greatest(i), the byte of block j.
template <typename Least, typename Greatest>
std::uint8_t BlockExtremes(std::size_t j, Least least, Greatest greatest) {
    const std::size_t first = j * ExtremesBlock;
    std::size_t low = first;
    std::size_t high = first;
    double lowValue = least(first);
    double highValue = greatest(first);
    for (std::size_t i = first + 1; i < first + ExtremesBlock; ++i) {
        if (least(i) < lowValue) {
            lowValue = least(i);
            low = i;
        }
        if (greatest(i) > highValue) {
            highValue = greatest(i);
            high = i;
        }
    }
    return static_cast<std::uint8_t>((high - first) << 4 | (low - first));
}

}  // namespace chart
