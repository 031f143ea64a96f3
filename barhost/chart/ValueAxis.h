// Value axes: the range a pane shows and its "nice" ticks (1, 2 or 5 times a power of ten). The HTML
// chart's script follows the same rule (html/value-axis.mjs), held to it by the axis table test.
#pragma once

#include <string>
#include <vector>

namespace chart {

// The smallest step of the form 1, 2 or 5 times a power of ten that is at least rough (rough > 0).
double NiceStep(double rough);

// About one tick this many pixels apart, and none closer than EdgeClearance to the pane's top or
// bottom, where its label would run into the next pane or the time labels.
inline constexpr double PixelsPerValueTick = 45;
inline constexpr double EdgeClearance = 6;

struct ValueScale {
    double Low = 0.0;   // value at the bottom of the pane
    double High = 1.0;  // value at the top of the pane
    double Step = 1.0;
    std::vector<double> Ticks;  // ascending, each labelled: multiples of Step inside the clearance

    // Position of a value between Low (0) and High (1).
    double Fraction(double value) const;
};

// A scale showing [low, high] in a pane height pixels tall, with a little room above and below and
// at least two labelled ticks. A range of one value is widened around it. Works for any finite
// low <= high, however large.
ValueScale MakeValueScale(double low, double high, double height);

// A tick label with as many decimals as the step needs, so neighbouring labels differ: thousands
// grouped ("12,500"), millions and up as M, B and T ("800M", "1.25B"), and very large or very small
// magnitudes in exponent form.
std::string FormatTickValue(double value, double step);

}  // namespace chart
