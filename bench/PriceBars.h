// Price histories for the benchmarks: the same bars on every machine and every run.
#pragma once

#include "BarRecord.h"

#include <cstddef>
#include <vector>

// `count` bars of a random walk in ticks of 0.01 from a fixed seed. Prices are inexact binary
// fractions, as real ones are, so rounding matters; about one bar in 64 is flat (high == low) right
// after a bar that closed at its open, which gives the formula its zero-divisor case.
std::vector<BarRecord> MakePriceBars(std::size_t count);
