// Price bars and data streams as the host keeps them.
//
// Everything in this header is owned and written by the host. The plug-in only reads it, and only
// through the host operations of CSystemFuncs (prices) or the bar count of the primary stream.
#pragma once

#include <cstdint>
#include <vector>

// One price bar.
struct BarRecord {
    double Open = 0.0;
    double High = 0.0;
    double Low = 0.0;
    double Close = 0.0;
    // Time stamp the host carries along with the bar, in the host's own unit (the reference host
    // uses seconds since 1970-01-01 00:00 UTC). The plug-in never reads it.
    std::int64_t Time = 0;
};

// One data stream: the bars of one symbol at one interval, oldest first. Bar i of the stream is the
// bar that CurBar == i names.
struct CStreamRecord {
    std::vector<BarRecord> Bars;
};

// A group of data streams; within the group a stream is chosen by the record's DataIndex.
using CStreamGroup = std::vector<CStreamRecord>;

// All groups of a record. Stream 0 of group 0 is the primary stream: its bar count is the number of
// bars the plug-in computes.
using CStreamGroups = std::vector<CStreamGroup>;
