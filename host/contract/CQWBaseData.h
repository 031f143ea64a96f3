// The host's base-data record: the one object that a host hands to a plug-in's Execute.
//
// The record is owned by the host before, during and after every call; a plug-in never copies or
// frees it or anything in it. Fields are listed in record order. The host part comes first: the
// plug-in never touches it. The shared part follows; for each field the comment says who writes it.
//
// A record is used by one thread at a time: nothing in it is locked or atomic.
#pragma once

#include "BarRecord.h"
#include "SeriesIndex.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CHostObserver;

// Values one plot name received, by bar. Values[i] is meaningful only where Plotted[i] is 1; a bar
// that was never plotted holds NaN and 0.
struct CPlotSeries {
    std::vector<double> Values;
    std::vector<std::uint8_t> Plotted;
};

// Plotted series by plot name, as PlotNumeric leaves them; the host reads them back from here.
using CPlotStore = std::map<std::string, CPlotSeries, std::less<>>;

// Raised whenever the record's fields change in a way that a plug-in built earlier cannot read.
// 2: the series registry orders its keys with its own comparator (SeriesIndex.h).
// 3: the host part holds the host library's note of the stream its price reads use (CPriceStream).
inline constexpr std::uint32_t CQWBaseDataVersion = 3;

// The host function library's own note of the stream its price reads use: that stream's bars as
// they stood when the note was taken, so that a price read tests CurBar against one count instead
// of walking the stream groups. Taken by the first price read after a function object is made and
// after each observer callback: the only times a host changes the record while a plug-in computes.
// A host that calls the operations itself (outside Execute) and changes its streams in between makes
// a new function object. Only the host library reads or writes it.
struct CPriceStream {
    const BarRecord* Bars = nullptr;
    std::uint32_t Count = 0;   // at most 2^31, so that a negative CurBar, taken unsigned, is past it
    std::int32_t Stream = -1;  // the DataIndex the note is for; -1: no note
};

struct CQWBaseData {
    CQWBaseData() = default;
    // DataStreams may point into the record itself, so a record stays where it was made.
    CQWBaseData(const CQWBaseData&) = delete;
    CQWBaseData& operator=(const CQWBaseData&) = delete;

    // ---- Host part: owned, written and read by the host and its function library only. ----

    // The record's layout as the host was built with it. A plug-in built with another layout (another
    // version of this header, another compiler or target) computes nothing on the record: see
    // RecordLayoutMatches below.
    std::uint32_t StructSize = sizeof(CQWBaseData);
    std::uint32_t InterfaceVersion = CQWBaseDataVersion;

    // Optional watcher of every host operation (see HostObserver.h). Not owned; may be null.
    CHostObserver* Observer = nullptr;

    // Storage for the stream groups; DataStreams points here unless the host points it elsewhere.
    CStreamGroups Streams;

    // Written by CSystemFuncs::PlotNumeric; read by the host.
    CPlotStore Plots;

    // Written and read by the host library alone (see CPriceStream).
    CPriceStream PriceStream;

    // ---- Shared part. ----

    // Index of the bar that host operations read, 0-based. Written by the host before Execute (the
    // first bar to compute); written by Execute for each bar, and shifted and restored by the plug-in
    // around each host operation. On return it holds the last bar computed.
    std::int32_t CurBar = 0;

    // Data stream (within group 0) that the next host operation reads. Written by the plug-in before
    // each host operation and left as the last one set it.
    std::int32_t DataIndex = 0;

    // The stream groups; not owned by the record unless it points at Streams. Written by the host
    // only; may be null, in which case there are no bars. The number of bars of stream 0 of group 0 is
    // the bar count of every Execute call.
    CStreamGroups* DataStreams = &Streams;

    // Host list: a display name per stream of group 0. The plug-in leaves it alone.
    std::vector<std::string> StreamNames;

    // Set to 1 by the plug-in whenever BarsBackDeficit rises; never cleared by it. The host may reset it.
    std::int32_t BarsBackExceeded = 0;

    // Largest number of bars that any lookback of the plug-in reached before bar 0. Only ever raised by
    // the plug-in; the host may set it (for example to 0 before a fresh computation).
    std::int32_t BarsBackDeficit = 0;

    // Series registry, filled by the plug-in and kept by the host for as long as the series are to
    // persist between calls: key to slot, and the values of each slot by bar. The plug-in only adds
    // entries and appends values; a host that clears both together starts the series afresh.
    CSeriesIndex SeriesIndex;
    std::vector<std::vector<double>> SeriesData;
};

// Whether the record was laid out as this build lays it out: the test a plug-in makes before it reads
// anything else of a record. StructSize and InterfaceVersion come first, so they can be read whatever
// the rest looks like.
inline bool RecordLayoutMatches(const CQWBaseData& record) noexcept {
    return record.StructSize == sizeof(CQWBaseData) && record.InterfaceVersion == CQWBaseDataVersion;
}
