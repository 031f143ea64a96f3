#include "runtime/PrimaryBarCount.h"

#include <cstddef>

std::int32_t PrimaryBarCount(const CQWBaseData& record) {
    const CStreamGroups* groups = record.DataStreams;
    if (groups == nullptr || groups->empty() || groups->front().empty()) {
        return 0;
    }
    const std::size_t bars = groups->front().front().Bars.size();
    constexpr std::size_t maxBars = INT32_MAX;
    return static_cast<std::int32_t>(bars < maxBars ? bars : maxBars);
}
