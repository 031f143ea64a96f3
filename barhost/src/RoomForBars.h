// The record's room for bars as the computing thread last made it, which the thread that reads the
// bars backs with memory ahead of them, so that appending them to the record meets no page fault.
#pragma once

#include "BarRecord.h"

#include <cstddef>
#include <mutex>
#include <vector>

class RoomForBars {
public:
    // The computing thread, after it made room.
    void Show(const std::vector<BarRecord>& bars);

    // Backs bars [first, first + count) of the room, where it holds them, while the computing thread
    // may be appending bars in the same pages (PageUse::Shared). The room may move while this runs,
    // without the lock (the computing thread reserves anew and frees the old room): the pages backed
    // are then the old room's, unmapped or given to something else, which backing leaves as they are,
    // and the bars meet their first-touch faults in the new room as if nothing had been done.
    void Prefault(std::size_t first, std::size_t count);

private:
    std::mutex mutex_;  // guards what follows
    const BarRecord* start_ = nullptr;
    std::size_t capacity_ = 0;
};
