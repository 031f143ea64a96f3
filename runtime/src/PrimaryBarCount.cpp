/*
 * Counts the bars of a record's primary stream, 0 without one, clamped to INT32_MAX so the
 * narrowing cast keeps its value.
 */
#include "runtime/PrimaryBarCount.h"

#include "PrimaryStream.h"

#include <cstddef>

std::int32_t PrimaryBarCount(const CQWBaseData& record) {
    const CStreamRecord* stream = PrimaryStream(record);
    if (stream == nullptr) {
        return 0;
    }
    const std::size_t bars = stream->Bars.size();
    constexpr std::size_t maxBars = INT32_MAX;
    return static_cast<std::int32_t>(bars < maxBars ? bars : maxBars);
}
