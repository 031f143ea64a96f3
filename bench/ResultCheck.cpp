/*
 * Compares a computed record with a limit's series and describes the first mismatch as text. The
 * record's shape is settled first, then four arrays go in turn through one comparison, and an
 * empty string passes up as agreement.
 */
#include "ResultCheck.h"

#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Unlike ==, this tells 0.0 from -0.0 and accepts two NaNs with identical bits.
bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

std::string CompareArray(const char* what, const std::vector<double>& actual,
                         const std::vector<double>& expected) {
    std::ostringstream out;
    // Seventeen significant digits separate any two different finite doubles, so even a last-bit
    // difference shows in the message.
    out.precision(17);
    // Equal sizes are settled first because the loop below indexes both arrays by the size of one.
    if (actual.size() != expected.size()) {
        out << what << " holds " << actual.size() << " bars, the limit " << expected.size();
        return out.str();
    }
    for (std::size_t bar = 0; bar < actual.size(); ++bar) {
        if (!SameBits(actual[bar], expected[bar])) {
            out << what << " differs at bar " << bar << ": plug-in " << actual[bar] << ", limit "
                << expected[bar];
            return out.str();
        }
    }
    return {};
}

}  // namespace

std::string CompareWithLimit(const CQWBaseData& record, const LimitSeries& limit) {
    // The slots are indexed directly further down, so the count has to be right before that.
    if (record.SeriesData.size() != 3) {
        return "the plug-in left " + std::to_string(record.SeriesData.size()) + " series, not 3";
    }
    const auto plot = record.Plots.find("ASI");
    if (plot == record.Plots.end()) {
        return "the plug-in plotted no \"ASI\"";
    }
    // Slots 0, 1 and 2: the swing index, its copy handed to the sum, and the running total.
    for (const auto& [what, actual, expected] :
         {std::tuple{"swing index series", &record.SeriesData[0], &limit.Swing},
          std::tuple{"argument series", &record.SeriesData[1], &limit.Swing},
          std::tuple{"running total series", &record.SeriesData[2], &limit.Total},
          std::tuple{"\"ASI\" plot", &plot->second.Values, &limit.Total}}) {
        // The tuples hold pointers, so no array is copied for the check.
        if (std::string difference = CompareArray(what, *actual, *expected); !difference.empty()) {
            return difference;
        }
    }
    return {};
}
