// Smaller forms of the HTML chart's data, used only where they give back every value exactly: prices
// that all are whole numbers of hundredths (or of another power of ten) as counts of them, the open
// as a difference from the close before and the high, low and close as differences from the open;
// times as steps from one bar to the next in a unit that divides them all. Such differences go as
// narrow integers: nothing where all are the same, else one, two or four bytes each, whichever is
// least, a value that does not fit written as the width's least value and given, with its index, in
// a list of escapes apart (narrow integers again: the values, and the steps from one index to the
// next).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <span>
#include <vector>

#include "BarRecord.h"

namespace chart {

// The most decimals a price may have to be sent as a count of 10^-decimals.
inline constexpr int MaxPriceDecimals = 8;

// 10^decimals, exactly, for 0 <= decimals <= MaxPriceDecimals.
inline constexpr std::array<double, MaxPriceDecimals + 1> PowersOfTen{1,   10,  100, 1e3, 1e4,
                                                                      1e5, 1e6, 1e7, 1e8};

// The least number of decimals d such that every price p of the bars is Count / 10^d for a 32-bit
// Count, with the division by 10^d (as both C++ and the browser do it, rounded once) giving back
// p's very bits; none when there is no such d.
std::optional<int> PriceDecimals(std::span<const BarRecord> bars);

// The count of a price that PriceDecimals allowed (so the nearest count is the one, and no half).
inline std::int32_t PriceCount(double price, int decimals) {
    const double scaled = price * PowersOfTen[static_cast<std::size_t>(decimals)];
    return static_cast<std::int32_t>(scaled + (scaled < 0 ? -0.5 : 0.5));
}

// Integers up to 2^53 in size, which a double holds exactly, the page's escapes included.
inline constexpr std::int64_t ExactInDouble = std::int64_t{1} << 53;

// How a sequence of such integers is sent.
struct NarrowInts {
    std::optional<std::int64_t> Same;   // all of them this value: nothing else is sent
    std::size_t Width = 4;              // else bytes each: 1, 2 or 4
    std::vector<std::int64_t> Escapes;  // the values that do not fit Width, in order
    std::vector<std::int64_t> Where;    // and the indexes they have

    // The code that stands for an escaped value: the least of the width.
    std::int64_t Escape() const { return -(std::int64_t{1} << (8 * Width - 1)); }
    bool Fits(std::int64_t value) const { return value > Escape() && value < -Escape(); }
    std::int64_t Code(std::int64_t value) const { return Fits(value) ? value : Escape(); }
};

// The form of the fewest bytes for values of(0), ..., of(count - 1), each within ExactInDouble.
template <typename Of>
NarrowInts ChooseNarrow(std::size_t count, Of of) {
    NarrowInts form;
    std::array<std::size_t, 3> outside{};  // values outside 1, 2 and 4 bytes
    // Those outside one byte, while they are few enough for one byte each to be the least: then
    // they are the escapes, and no second pass is needed.
    std::vector<std::pair<std::size_t, std::int64_t>> few;
    const std::size_t most = count / 8 + 1;
    bool same = count > 0;
    const std::int64_t first = count > 0 ? of(0) : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t v = of(i);
        same = same && v == first;
        if (v <= -128 || v >= 128) {
            if (++outside[0] <= most) {
                few.emplace_back(i, v);
            }
            outside[1] += v <= -32768 || v >= 32768;
            outside[2] += v <= -2147483648LL || v >= 2147483648LL;
        }
    }
    if (same) {
        form.Same = first;
        return form;
    }
    std::size_t best = 0;
    for (std::size_t w = 1; w < 3; ++w) {
        if (count * (std::size_t{1} << w) + 8 * outside[w] <
            count * (std::size_t{1} << best) + 8 * outside[best]) {
            best = w;
        }
    }
    form.Width = std::size_t{1} << best;
    form.Escapes.reserve(outside[best]);
    form.Where.reserve(outside[best]);
    if (best == 0 && outside[0] <= most) {
        for (const auto& [i, v] : few) {
            form.Escapes.push_back(v);
            form.Where.push_back(static_cast<std::int64_t>(i));
        }
        return form;
    }
    for (std::size_t i = 0; i < count && form.Escapes.size() < outside[best]; ++i) {
        const std::int64_t v = of(i);
        if (!form.Fits(v)) {
            form.Escapes.push_back(v);
            form.Where.push_back(static_cast<std::int64_t>(i));
        }
    }
    return form;
}

// Times as steps: the first, and the unit (the greatest common divisor of the steps, 1 where all are
// 0) they are counted in.
struct TimeSteps {
    std::int64_t Start = 0;
    std::int64_t Unit = 1;
};

// The steps of the bars' times (clock[i] for bar i, or the bars' own where clock is empty); none
// where a time lies beyond ExactInDouble, where the page could not add them up exactly.
std::optional<TimeSteps> TimesAsSteps(std::span<const BarRecord> bars, std::span<const std::int64_t> clock);

}  // namespace chart
