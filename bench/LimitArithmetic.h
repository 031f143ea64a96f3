// The formula's per-bar arithmetic without a branch, for one bar (double) or two bars at once
// (Double2, the compilers' vector extension: one SSE2 register, the vector width that every x86-64
// has and that the plug-in is built for). Comparisons give bit masks, all ones or all zeros per
// lane, and choices are made by masking, so both widths compute exactly the same doubles in exactly
// the same order as the branching limit.
#pragma once

#include "runtime/TolerantCompare.h"

#include <bit>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t Lanes = 2;
using Double2 = double __attribute__((vector_size(Lanes * sizeof(double))));
using Mask2 = std::int64_t __attribute__((vector_size(Lanes * sizeof(double))));

inline std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }
inline Mask2 Bits(Double2 x) { return std::bit_cast<Mask2>(x); }
inline double FromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }
inline Double2 FromBits(Mask2 bits) { return std::bit_cast<Double2>(bits); }

// All ones where a < b. Vector comparisons give such masks already.
inline std::uint64_t LessMask(double a, double b) { return 0 - static_cast<std::uint64_t>(a < b); }
inline Mask2 LessMask(Double2 a, Double2 b) { return a < b; }

// The comparisons of TolerantCompare.h, term for term, with & and | for && and ||. V{} + x is x in
// every lane.
template <class V>
auto EqualMask(V a, V b) {
    const V d = a - b;
    return LessMask(d, V{} + CompareEpsilon) & LessMask(V{} - CompareEpsilon, d);
}

template <class V>
auto GreaterMask(V a, V b) {
    const V d = a - b;
    return ~(EqualMask(a, b) | LessMask(d, V{} - CompareEpsilon));
}

// Hides a mask's origin from the optimiser, which would otherwise see the masking below as a choice
// and compile it back into a branch on the comparison.
inline void Opaque(std::uint64_t& mask) {
#if defined(__x86_64__)
    asm("" : "+r"(mask));
#endif
}
inline void Opaque(Mask2& mask) {
#if defined(__x86_64__)
    asm("" : "+x"(mask));
#endif
}

// mask ? a : b, lane by lane, without a branch.
template <class V, class M>
V Select(M mask, V a, V b) {
    Opaque(mask);
    return FromBits((Bits(a) & mask) | (Bits(b) & ~mask));
}

// |x|, as std::fabs gives it: the sign bit (that of -0.0) cleared.
template <class V>
V Abs(V x) {
    return FromBits(Bits(x) & ~Bits(-V{}));
}

// One bar's swing index where its divisor is not tolerantly zero (Nonzero all ones); elsewhere the
// bar carries the swing index before it.
template <class V>
struct SwingTerms {
    V Candidate;
    decltype(GreaterMask(V{}, V{})) Nonzero;
};

template <class V>
SwingTerms<V> BarSwing(V open, V high, V low, V close, V prevOpen, V prevClose) {
    const V highGap = Abs(high - prevClose);
    const V lowGap = Abs(low - prevClose);
    const V range = Abs(high - low);
    const V prevBody = Abs(prevClose - prevOpen);

    const auto highFirst = GreaterMask(highGap, lowGap);
    const auto byHigh = highFirst & GreaterMask(highGap, range);
    const auto byLow = GreaterMask(lowGap, range) & GreaterMask(lowGap, highGap);
    const V divisor =
        Select(byHigh, (highGap - lowGap * 0.5) + prevBody * 0.25,
               Select(byLow, (lowGap - highGap * 0.5) + prevBody * 0.25, prevBody * 0.25 + range));
    const V move = ((close - prevClose) + (prevClose - prevOpen) * 0.25) + (close - open) * 0.5;

    const V ratio = (50.0 * move) / divisor;
    return {ratio * Select(highFirst, highGap, lowGap), ~EqualMask(divisor, V{} + 0.0)};
}

// The bar-by-bar part of a pass, whose order the sums depend on: the carried swing index and the
// running total, written into a LimitSeries' arrays.
struct LimitCarry {
    double* Swing;
    double* Total;
    std::size_t Stored;
    double Carried;
    double Sum = 0.0;

    LimitCarry(double* swing, double* total, std::size_t stored)
        : Swing(swing), Total(total), Stored(stored), Carried(stored > 0 ? swing[stored - 1] : 0.0) {}

    void Bar(std::size_t i, double candidate, std::uint64_t nonzero) {
        const double swingIndex = Select(nonzero, candidate, Carried);
        Swing[i] = swingIndex;
        // The bar just stored is the last stored one from here on, unless later bars were stored
        // already (a filled record). This branch depends on the record, not on the prices: it is
        // taken on every bar or on none but the last.
        if (i + 1 >= Stored) {
            Carried = swingIndex;
            Stored = i + 1;
        }
        // The sum restarts on bar 0; afterwards the previous total is the left operand.
        Sum = i == 0 ? swingIndex : Sum + swingIndex;
        Total[i] = Sum;
    }
};
