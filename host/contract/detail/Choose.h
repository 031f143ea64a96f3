// Choosing between doubles without a branch, for choices as unpredictable as the prices they come
// from: a mispredicted branch costs more than computing every candidate. The chosen double is one of
// the candidates bit for bit; only the way to it differs. Shared by the host library (IIF) and the
// plug-in's formulas.
#pragma once

#include <cstdint>

// All ones for true, all zeros for false.
inline std::uint64_t ChoiceMask(bool condition) {
    std::uint64_t mask = 0 - static_cast<std::uint64_t>(condition);
#if defined(__x86_64__) || defined(__i386__)
    // Hides the mask's origin, which the optimiser would otherwise see through and turn the masking
    // below back into a branch on the condition.
    asm("" : "+r"(mask));
#endif
    return mask;
}

// a where mask is all ones, b where it is all zeros. The builtin, since the WebAssembly build's
// standard library has no std::bit_cast.
inline double Choose(std::uint64_t mask, double a, double b) {
    return __builtin_bit_cast(double, (__builtin_bit_cast(std::uint64_t, a) & mask) |
                                          (__builtin_bit_cast(std::uint64_t, b) & ~mask));
}
