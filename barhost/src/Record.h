// The host's record for the bars of one input, and running the plug-in on it.
#pragma once

#include "CQWBaseData.h"
#include "PluginEntry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A record whose primary stream (stream 0 of group 0) holds bars, named name. Records stay where
// they are made, hence the pointer.
std::unique_ptr<CQWBaseData> MakeRecord(std::vector<BarRecord> bars, const std::string& name);

std::vector<BarRecord>& PrimaryBars(CQWBaseData& record);

// Room for a good many more bars in every container of the record that grows by a bar (the bars, the
// series, the plots), so that appending live bars one by one does not regrow them all at one bar.
void ReserveHeadroom(CQWBaseData& record);

// Writes the room every container of the record has beyond its size once, so that the first-touch
// page faults of that memory happen now, not at a live bar (a host's bar latency then stays flat).
void TouchHeadroom(CQWBaseData& record);

// Room for at least bars bars in every container of the record that grows by a bar: one that is
// short grows to CatchUpGrowth times its size at once, so that a long history that arrives in pieces
// moves each container a few times only. Unused room costs address space alone until it is written.
inline constexpr std::size_t CatchUpGrowth = 4;
void ReserveAhead(CQWBaseData& record, std::size_t bars);

// Whether every container of the record that grows by a bar has room for bars bars; room for them
// (exactly, where it is short).
bool HasRoomFor(CQWBaseData& record, std::size_t bars);
void ReserveFor(CQWBaseData& record, std::size_t bars);

// For a record that is never computed again and whose outputs need the bars and the plots alone:
// its series go, so that writing never holds more memory than computing did.
void DropSeries(CQWBaseData& record);

// One Execute call computing the bars from firstBar to the last; the series and plots of those bars,
// if computed before, are cut away first (RewindRecord).
void ComputeFrom(PluginEntry execute, CQWBaseData& record, std::int32_t firstBar);
