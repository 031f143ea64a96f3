/*
 * Grows and pre-faults the containers that gain an element per bar, so that live bars within the
 * reserved room neither move the history nor stall on first writes.
 */
#include "RecordRoom.h"

#include "PageFaults.h"
#include "PrimaryStream.h"
#include "RecordWalk.h"

#include <algorithm>

bool HasRoomFor(CQWBaseData& record, std::size_t bars) {
    bool room = true;
    ForEachGrowing(record, [&](auto& values) { room = room && values.capacity() >= bars; });
    return room;
}

void ReserveFor(CQWBaseData& record, std::size_t bars) {
    ForEachGrowing(record, [bars](auto& values) { values.reserve(bars); });
}

void ReserveAhead(CQWBaseData& record, std::size_t bars) {
    ForEachGrowing(record, [bars](auto& values) {
        // For bars = 1000, a full container of 300 values grows to 1200 and one of 100 to 1000;
        // one with enough room is not moved.
        if (values.capacity() < bars) {
            values.reserve(std::max(bars, CatchUpGrowth * values.size()));
        }
    });
}

void TouchRoom(CQWBaseData& record) {
    ForEachGrowing(record, [](auto& values) {
        // Storage past the size holds no element yet: nothing there is kept.
        TakePageFaults(values.data() + values.size(), (values.capacity() - values.size()) * sizeof(values[0]),
                       PageUse::Unused);
    });
}

void GoLive(CQWBaseData& record, const LiveHeadroom& headroom,
            const std::function<void(std::int32_t lastBar)>& computeAgain) {
    const CStreamRecord* primary = PrimaryStream(record);
    const std::size_t bars = primary != nullptr ? primary->Bars.size() : 0;
    // Reserving comes before touching: it can move the arrays, and pages touched earlier would go
    // with the old storage.
    ReserveFor(record, bars + headroom.Bars);
    if (headroom.Touched) {
        TouchRoom(record);
    }
    // Without bars there is none to recompute, and bars - 1 would wrap around.
    if (computeAgain && bars > 0) {
        computeAgain(static_cast<std::int32_t>(bars - 1));
    }
}
