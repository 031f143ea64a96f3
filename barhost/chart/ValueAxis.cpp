#include "chart/ValueAxis.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "chart/NumberText.h"

namespace chart {

double NiceStep(double rough) {
    if (!(rough <= std::numeric_limits<double>::max())) {
        return std::numeric_limits<double>::max();
    }
    const double power = PowerOfTen(DecimalExponent(rough));
    // A little slack so that a rough step of exactly 2 * 10^k, say, is not pushed up to 5 * 10^k by
    // the rounding of the power.
    const double ratio = rough / power;
    constexpr double slack = 1e-9;
    if (ratio <= 1.0 + slack) {
        return power;
    }
    if (ratio <= 2.0 + slack) {
        return std::min(2.0 * power, std::numeric_limits<double>::max());
    }
    if (ratio <= 5.0 + slack) {
        return std::min(5.0 * power, std::numeric_limits<double>::max());
    }
    return std::min(10.0 * power, std::numeric_limits<double>::max());
}

double ValueScale::Fraction(double value) const {
    // Halves keep the differences finite even for values near the largest double.
    return (value * 0.5 - Low * 0.5) / (High * 0.5 - Low * 0.5);
}

namespace {

constexpr double Largest = std::numeric_limits<double>::max();

double Clamp(double v) { return std::clamp(v, -Largest, Largest); }

// The multiples of step within [low, high], ascending.
std::vector<double> TicksOf(double low, double high, double step) {
    std::vector<double> ticks;
    const double first = std::ceil(low / step);
    const double last = std::floor(high / step);
    constexpr std::size_t maxTicks = 50;
    for (double k = first; k <= last && ticks.size() < maxTicks; k += 1.0) {
        const double tick = k * step;
        if (tick >= low && tick <= high && (ticks.empty() || tick > ticks.back())) {
            ticks.push_back(tick == 0.0 ? 0.0 : tick);  // no "-0"
        }
        if (k + 1.0 == k) {
            break;  // past exact integers: no further distinct multiples
        }
    }
    return ticks;
}

}  // namespace

ValueScale MakeValueScale(double low, double high, double height) {
    const int targetTicks = std::max(2, static_cast<int>(height / PixelsPerValueTick));
    double middle = low * 0.5 + high * 0.5;
    double half = high * 0.5 - low * 0.5;
    // A flat range (or one lost in rounding next to its magnitude) gets a band around its value.
    if (!(half > std::abs(middle) * 1e-12)) {
        half = middle != 0.0 ? std::abs(middle) * 0.05 : 1.0;
    }
    if (half < 1e-290) {
        half = 1.0;  // near the subnormals steps cannot be formed; such values are zero to the eye
    }
    half = std::min(half * 1.05, Largest);  // room above and below the data

    ValueScale scale;
    scale.Low = Clamp(middle - half);
    scale.High = Clamp(middle + half);
    // Ticks are labelled only inside the clearance from the pane's edges.
    const double inset = std::min(0.45, EdgeClearance / std::max(height, 1.0));
    const double span = scale.High * 0.5 - scale.Low * 0.5;  // half the span, finite
    const double labelLow = scale.Low + span * (2 * inset);
    const double labelHigh = scale.High - span * (2 * inset);
    scale.Step = NiceStep(half / targetTicks * 2.0);
    scale.Ticks = TicksOf(labelLow, labelHigh, scale.Step);
    // A range that happens to fall between few multiples of the step gets the next finer step
    // (5 -> 2, 2 -> 1, 1 -> 0.5), so that no pane is left with one or two labels.
    const std::size_t fewest = static_cast<std::size_t>(std::max(3, targetTicks / 2));
    for (int finer = 0; finer < 4 && (scale.Ticks.size() < fewest && (finer < 2 || scale.Ticks.size() < 2));
         ++finer) {
        scale.Step = NiceStep(scale.Step * 0.35);
        scale.Ticks = TicksOf(labelLow, labelHigh, scale.Step);
    }
    if (scale.Ticks.size() < 2) {
        // No two round values fit (a pane too short, or values too close to the largest double):
        // a quarter and three quarters up, labelled as finely as their distance needs.
        scale.Step = span;
        scale.Ticks = {scale.Low + span / 2, scale.High - span / 2};
    }
    return scale;
}

std::string FormatTickValue(double value, double step) {
    if (value == 0.0) {
        return "0";
    }
    std::array<char, 400> buffer{};
    const auto text = [&](std::to_chars_result result) { return std::string(buffer.data(), result.ptr); };
    const double magnitude = std::max(std::abs(value), step);
    const int stepExponent = DecimalExponent(step, 1e-9);
    if (magnitude >= 1e15 || stepExponent < -6) {
        // Enough significant digits to tell one step from the next.
        const int valueExponent = DecimalExponent(std::abs(value));
        const int digits = std::clamp(valueExponent - stepExponent, 0, 15);
        return text(std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                  std::chars_format::scientific, digits));
    }
    if (magnitude >= 1e6 && stepExponent >= 3) {
        const int unitExponent = magnitude < 1e9 ? 6 : magnitude < 1e12 ? 9 : 12;
        const char* suffix = unitExponent == 6 ? "M" : unitExponent == 9 ? "B" : "T";
        const double unit = unitExponent == 6 ? 1e6 : unitExponent == 9 ? 1e9 : 1e12;
        return text(std::to_chars(buffer.data(), buffer.data() + buffer.size(), value / unit,
                                  std::chars_format::fixed, std::max(0, unitExponent - stepExponent))) +
               suffix;
    }
    return GroupThousands(text(std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                             std::chars_format::fixed, std::max(0, -stepExponent))));
}

}  // namespace chart
