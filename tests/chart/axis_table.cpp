// The C++ side of the axis table test (axis_table_test.mjs): reads cases from standard input, one a
// line, and writes for each the axis the charts' C++ draws, as one line of JSON that the page's
// script must give word for word.
//   rules                                       the rules the page's settings carry
//   times NAME T0 T1 ...                        bar times on their clock, to be named below
//   time NAME CLOCK FIRST END PIXELS_PER_BAR    a time axis of those times (CLOCK "-" for none)
//   bars COUNT FIRST END PIXELS_PER_BAR           an axis of bar numbers
//   value LOW HIGH HEIGHT                         a value scale and its labels
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chart/ChartRules.h"
#include "chart/JsonText.h"
#include "chart/TimeAxis.h"
#include "chart/ValueAxis.h"

namespace {

double ParseDouble(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// A double as its bits, exact for the comparison.
std::string Bits(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return std::string("\"") + text + "\"";
}

std::string AxisJson(const chart::TimeAxis& axis) {
    std::string json = "{\"title\":";
    chart::AppendJsonString(json, axis.Title);
    json += ",\"ticks\":[";
    for (std::size_t i = 0; i < axis.Ticks.size(); ++i) {
        const chart::TimeTick& tick = axis.Ticks[i];
        json += (i == 0 ? "[" : ",[") + std::to_string(tick.Bar) + "," + std::to_string(tick.Level) + ",";
        chart::AppendJsonString(json, tick.Label);
        json += ",";
        chart::AppendJsonString(json, tick.SubLabel);
        json += "]";
    }
    json += "],\"days\":[";
    for (std::size_t i = 0; i < axis.DayStarts.size(); ++i) {
        json += (i == 0 ? "" : ",") + std::to_string(axis.DayStarts[i]);
    }
    return json + "]}";
}

std::string ScaleJson(const chart::ValueScale& scale) {
    std::string json = "{\"low\":" + Bits(scale.Low) + ",\"high\":" + Bits(scale.High) +
                       ",\"step\":" + Bits(scale.Step) + ",\"ticks\":[";
    for (std::size_t i = 0; i < scale.Ticks.size(); ++i) {
        json += (i == 0 ? "" : ",") + Bits(scale.Ticks[i]);
    }
    json += "],\"labels\":[";
    for (std::size_t i = 0; i < scale.Ticks.size(); ++i) {
        json += i == 0 ? "" : ",";
        chart::AppendJsonString(json, chart::FormatTickValue(scale.Ticks[i], scale.Step));
    }
    return json + "]}";
}

}  // namespace

int main() {
    std::map<std::string, std::vector<std::int64_t>> named;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "rules") {
            std::cout << chart::ChartRulesJson() << '\n';
        } else if (kind == "times") {
            std::string name;
            in >> name;
            std::vector<std::int64_t> clock;
            for (std::int64_t t = 0; in >> t;) {
                clock.push_back(t);
            }
            const std::vector<BarRecord> bars(clock.size());
            named[name] = chart::AxisTimes({bars, true, clock});
        } else if (kind == "time" || kind == "bars") {
            std::string name, clock, pixels;
            std::size_t count = 0, first = 0, end = 0;
            if (kind == "time") {
                in >> name >> clock;
            } else {
                in >> count;
            }
            in >> first >> end >> pixels;
            const std::vector<std::int64_t>& axisTimes =
                kind == "time" ? named[name] : std::vector<std::int64_t>{};
            if (kind == "time") {
                count = axisTimes.size();
            }
            std::cout << AxisJson(chart::MakeTimeAxis(axisTimes, count, clock == "-" ? "" : clock, first, end,
                                                      ParseDouble(pixels)))
                      << '\n';
        } else if (kind == "value") {
            std::string low, high, height;
            in >> low >> high >> height;
            std::cout << ScaleJson(
                             chart::MakeValueScale(ParseDouble(low), ParseDouble(high), ParseDouble(height)))
                      << '\n';
        } else {
            std::cerr << "unknown case: " << line << '\n';
            return 2;
        }
    }
    return 0;
}
