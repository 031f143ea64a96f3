// Host records as the benchmarks use them.
#pragma once

#include "CQWBaseData.h"

#include <cstddef>
#include <memory>

// A record that has computed nothing yet, reading the bars of `streams` (not owned; must outlive
// the record).
std::unique_ptr<CQWBaseData> FreshRecord(CStreamGroups& streams);

// A record with bars of its own: a copy of the primary stream of `streams`, with room reserved for
// `spareBars` more.
std::unique_ptr<CQWBaseData> OwnBarsRecord(const CStreamGroups& streams, std::size_t spareBars);

// Puts a record that computed its own bars back to its first `bars` bars, as if the later ones had
// never been appended or computed. Capacities stay, so a later append allocates nothing.
void TruncateRecord(CQWBaseData& record, std::size_t bars);

// What a host does once after computing its history, before the first live bar: room for `bars`
// bars in its own bars, the record's series and its plots, its page faults taken, so that no live bar
// moves the history or faults in a fresh page (the toolkit's GoLive, without computing again).
void GiveLiveHeadroom(CQWBaseData& record, std::size_t bars);

// The plug-in file the benchmarks load: $ASI_PLUGIN when set, so that one build's plug-in can be
// timed with another build's host library (LD_LIBRARY_PATH=OTHER/host), else this build's.
const char* BenchPluginPath();
