// Comparisons of doubles with a fixed absolute tolerance. Formula code compares doubles only through
// these, never with the floating-point operators.
//
// Everything that is neither tolerantly equal nor tolerantly less counts as greater, NaN included:
// DblGreater is the negation of DblLessEqual, not a test of its own.
#pragma once

#include <cstdint>

inline constexpr double CompareEpsilon = 1e-7;

// Strictly inside the open band (-CompareEpsilon, CompareEpsilon); false for NaN.
constexpr bool DblIsZero(double x) { return x < CompareEpsilon && x > -CompareEpsilon; }

// Strictly below -CompareEpsilon; false for NaN.
constexpr bool DblIsNeg(double x) { return x < -CompareEpsilon; }

constexpr bool DblEqual(double a, double b) { return DblIsZero(a - b); }

// Every int32 converts to double exactly.
constexpr bool IntDblEqual(std::int32_t i, double d) { return DblIsZero(static_cast<double>(i) - d); }

constexpr bool DblLess(double a, double b) { return DblIsNeg(a - b); }

constexpr bool DblLessEqual(double a, double b) { return DblEqual(a, b) || DblLess(a, b); }

// !DblLessEqual(a, b), written as: the difference not below the band's top, or exactly at its lower
// edge. That is the same outcome for every pair of doubles, NaN included (no comparison with NaN
// holds), in two comparisons instead of three.
constexpr bool DblGreater(double a, double b) {
    const double difference = a - b;
    return !(difference < CompareEpsilon) || difference == -CompareEpsilon;
}

constexpr bool DblNotEqual(double a, double b) { return !DblEqual(a, b); }
