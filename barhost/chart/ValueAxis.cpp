#include "chart/ValueAxis.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace chart {

double NiceStep(double rough) {
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // A little slack so that a rough step of exactly 2 * 10^k, say, is not pushed up to 5 * 10^k by
    // the rounding of the power.
    const double ratio = rough / power;
    constexpr double slack = 1e-9;
    if (ratio <= 1.0 + slack) {
        return power;
    }
    if (ratio <= 2.0 + slack) {
        return 2.0 * power;
    }
    if (ratio <= 5.0 + slack) {
        return 5.0 * power;
    }
    return 10.0 * power;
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
        if (ticks.empty() || tick > ticks.back()) {
            ticks.push_back(tick == 0.0 ? 0.0 : tick);  // no "-0"
        }
        if (k + 1.0 == k) {
            break;  // past exact integers: no further distinct multiples
        }
    }
    return ticks;
}

}  // namespace

ValueScale MakeValueScale(double low, double high, int targetTicks) {
    targetTicks = std::max(targetTicks, 1);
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
    scale.Step = NiceStep(half / targetTicks * 2.0);
    scale.Ticks = TicksOf(scale.Low, scale.High, scale.Step);
    // A range that happens to fall between few multiples of the step gets the next finer step
    // (5 -> 2, 2 -> 1, 1 -> 0.5), so that no pane is left with one or two labels.
    const std::size_t fewest = static_cast<std::size_t>(std::max(3, targetTicks / 2));
    for (int finer = 0; finer < 2 && scale.Ticks.size() < fewest; ++finer) {
        scale.Step = NiceStep(scale.Step * 0.35);
        scale.Ticks = TicksOf(scale.Low, scale.High, scale.Step);
    }
    return scale;
}

std::string FormatTickValue(double value, double step) {
    if (value == 0.0) {
        return "0";
    }
    std::array<char, 64> buffer{};
    const double magnitude = std::max(std::abs(value), step);
    const int stepExponent = static_cast<int>(std::floor(std::log10(step) + 1e-9));
    const int decimals = std::max(0, -stepExponent);
    std::to_chars_result result{};
    if (magnitude >= 1e9 || decimals > 6) {
        // Enough significant digits to tell one step from the next.
        const int valueExponent = static_cast<int>(std::floor(std::log10(std::abs(value))));
        const int digits = std::clamp(valueExponent - stepExponent, 0, 15);
        result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                               std::chars_format::scientific, digits);
    } else {
        result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed,
                               decimals);
    }
    return std::string(buffer.data(), result.ptr);
}

}  // namespace chart
