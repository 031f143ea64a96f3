// Bookkeeping of lookbacks that reach before the first bar, shared by the host-call adapters and the
// series reads.
#pragma once

#include "CQWBaseData.h"

#include <cstdint>

// A read aimed at shifted index `shifted` < 0 fell -shifted bars short of the first bar. Raises
// BarsBackDeficit to that shortfall if it stood below it, and only then sets BarsBackExceeded to 1.
// The shortfall is computed in 64 bits and limited to the int32 range, so no offset can overflow it.
inline void RecordLookbackShortfall(CQWBaseData& record, std::int64_t shifted) {
    const std::int64_t shortfall = -shifted;
    constexpr std::int64_t maxDeficit = INT32_MAX;
    const auto deficit = static_cast<std::int32_t>(shortfall < maxDeficit ? shortfall : maxDeficit);
    if (record.BarsBackDeficit < deficit) {
        record.BarsBackDeficit = deficit;
        record.BarsBackExceeded = 1;
    }
}
