// The one rule of every host-call adapter: the record pointed at a stream and a shifted bar for the
// length of one host operation.
#pragma once

#include "runtime/Lookback.h"

#include "SysFuncs.h"

#include <cstdint>
#include <typeinfo>

// The shifted index below bar 0: operation runs on bar 0 and the shortfall is recorded. Out of line
// and cold, so that an adapter's usual path runs straight through, with no jump over this one.
// The operation comes by value: its captures are a few registers, which the usual path then need
// not put in memory for it.
template <class HostOperation>
[[gnu::noinline, gnu::cold]] auto BeforeFirstBar(CQWBaseData& record, std::int64_t shifted,
                                                 HostOperation operation) {
    record.CurBar = 0;
    auto result = operation();
    RecordLookbackShortfall(record, shifted);
    return result;
}

// Runs operation, one host operation on sys, with the record pointed at (dataIndex, CurBar - barsAgo),
// and puts CurBar back however it ends. The record is fetched from the host afresh for every call. The
// shifted index is formed in 64 bits, so no offset overflows; below bar 0 it is served from bar 0,
// above the int32 range it is limited to it (the host then finds no such bar).
// Always inlined: a bar makes 21 of these calls, and one out of line costs about as much again as
// its work.
template <class HostOperation>
[[gnu::always_inline]] inline auto AtShiftedBar(CSystemFuncs& sys, std::int32_t dataIndex,
                                                std::int32_t barsAgo, HostOperation&& operation) {
    CQWBaseData* record = sys.GetBaseData();
    if (record == nullptr) [[unlikely]] {
        throw std::bad_cast();
    }
    const std::int32_t savedBar = record->CurBar;
    record->DataIndex = dataIndex;
    const std::int64_t shifted = static_cast<std::int64_t>(savedBar) - barsAgo;

    struct RestoreCurBar {
        CQWBaseData& Record;
        std::int32_t Saved;
        ~RestoreCurBar() { Record.CurBar = Saved; }
    } restore{*record, savedBar};

    if (shifted < 0) [[unlikely]] {
        return BeforeFirstBar(*record, shifted, operation);
    }
    record->CurBar = static_cast<std::int32_t>(shifted <= INT32_MAX ? shifted : INT32_MAX);
    return operation();
}
