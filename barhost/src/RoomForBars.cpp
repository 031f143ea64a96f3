/*
 * Keeps a vector's address and capacity under a lock, so that another thread can fault its pages
 * in.
 */
#include "src/RoomForBars.h"

#include "PageFaults.h"

void RoomForBars::Show(const std::vector<BarRecord>& bars) {
    const std::lock_guard lock(mutex_);
    start_ = bars.data();
    capacity_ = bars.capacity();
}

void RoomForBars::Prefault(std::size_t first, std::size_t count) {
    const BarRecord* start = nullptr;
    {
        const std::lock_guard lock(mutex_);
        // A range reaching past the capacity is skipped whole, not cut.
        if (first + count > capacity_) {
            return;
        }
        start = start_ + first;
    }
    TakePageFaults(const_cast<BarRecord*>(start), count * sizeof(BarRecord), PageUse::Shared);
}
