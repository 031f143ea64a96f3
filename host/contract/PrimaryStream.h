// The primary stream: stream 0 of group 0 of a record's stream groups. Its bars are the bars every
// Execute call walks; everything that needs them goes through this one accessor.
#pragma once

#include "CQWBaseData.h"

// Null when there is no such stream: no stream groups at all, or an empty first group.
inline const CStreamRecord* PrimaryStream(const CStreamGroups* groups) noexcept {
    if (groups == nullptr || groups->empty() || groups->front().empty()) {
        return nullptr;
    }
    return &groups->front().front();
}

inline CStreamRecord* PrimaryStream(CStreamGroups* groups) noexcept {
    return const_cast<CStreamRecord*>(PrimaryStream(static_cast<const CStreamGroups*>(groups)));
}

// The primary stream of the groups the record points at (DataStreams).
inline const CStreamRecord* PrimaryStream(const CQWBaseData& record) noexcept {
    return PrimaryStream(record.DataStreams);
}

inline CStreamRecord* PrimaryStream(CQWBaseData& record) noexcept {
    return PrimaryStream(record.DataStreams);
}
