// Value axes: the range a pane shows and its "nice" ticks (1, 2 or 5 times a power of ten).
#pragma once

#include <string>
#include <vector>

namespace chart {

// The smallest step of the form 1, 2 or 5 times a power of ten that is at least rough (rough > 0).
double NiceStep(double rough);

struct ValueScale {
    double Low = 0.0;   // value at the bottom of the pane
    double High = 1.0;  // value at the top of the pane
    double Step = 1.0;
    std::vector<double> Ticks;  // multiples of Step within [Low, High], ascending

    // Position of a value between Low (0) and High (1).
    double Fraction(double value) const;
};

// A scale showing [low, high] with a little room above and below and about targetTicks ticks. A
// range of one value is widened around it. Works for any finite low <= high, however large.
ValueScale MakeValueScale(double low, double high, int targetTicks);

// A tick label with as many decimals as the step needs, so neighbouring labels differ; very large or
// very small magnitudes are written in exponent form.
std::string FormatTickValue(double value, double step);

}  // namespace chart
