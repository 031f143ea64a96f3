// Room for the bars to come in every container of a record that grows by a bar (RecordWalk.h), made
// by the host: the plug-in reserves each series at exactly the bar count it sees, so without it a
// container regrows, moving the whole history, at some bar.
#pragma once

#include "CQWBaseData.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// Whether every container has room for bars bars; room for them (exactly, where it is short).
bool HasRoomFor(CQWBaseData& record, std::size_t bars);
void ReserveFor(CQWBaseData& record, std::size_t bars);

// Room for at least bars bars: a container that is short grows to CatchUpGrowth times its size at
// once, so that a long history that arrives in pieces moves each container a few times only. Unused
// room costs address space alone until it is written.
inline constexpr std::size_t CatchUpGrowth = 4;
void ReserveAhead(CQWBaseData& record, std::size_t bars);

// Takes the first-touch page faults of the room every container has beyond its size now, so that no
// bar meets them later (PageFaults.h).
void TouchRoom(CQWBaseData& record);

// How a host goes live after a history: room for Bars more bars than the record has, with its page
// faults taken now when Touched. How much room, and whether to touch it (memory written that an
// indicator per symbol multiplies), is the host's policy.
struct LiveHeadroom {
    std::size_t Bars = 0;
    bool Touched = false;
};

// Going live: the headroom, then, given computeAgain, the last bar computed again through it (its
// index), as the forming bar's next tick would compute it, which brings the plug-in's code and the
// newest values back into cache after the room's copies (a first live bar would otherwise pay for
// that). What computeAgain throws is thrown on, the room made.
void GoLive(CQWBaseData& record, const LiveHeadroom& headroom,
            const std::function<void(std::int32_t lastBar)>& computeAgain = {});
