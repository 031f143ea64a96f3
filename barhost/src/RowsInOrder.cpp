#include "src/RowsInOrder.h"

#include <concurrency/ForEachIndex.h>

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>

namespace {

// A piece that stays in cache, for the caller formatting alone.
constexpr std::size_t SequentialPiece = std::size_t{1} << 20;
// Slots per thread: one being formatted, one ready while the sink is busy with another.
constexpr std::size_t SlotsPerThread = 2;
constexpr std::size_t NoRange = std::numeric_limits<std::size_t>::max();

std::size_t RowsFitting(std::size_t bytes, std::size_t rowMaxBytes) {
    return std::max<std::size_t>(1, bytes / std::max<std::size_t>(1, rowMaxBytes));
}

// Puts rows [first, end) into text after its first used bytes; returns the bytes used after them.
// Bytes of text beyond those used are left as they are: a writer that writes in place grows text once
// and then reuses it, with no zeros written again for every range.
using SlotFill =
    std::function<std::size_t(std::string& text, std::size_t used, std::size_t first, std::size_t end)>;

void FormatAlone(std::size_t rows, std::size_t rowMaxBytes, const SlotFill& fill,
                 const std::function<void(std::string_view)>& sink) {
    // A few rows at a time, and a piece handed on once it has reached its size.
    constexpr std::size_t rowsAtOnce = 256;
    std::string out;
    out.reserve(SequentialPiece + rowsAtOnce * rowMaxBytes);
    std::size_t used = 0;
    for (std::size_t first = 0; first < rows; first += rowsAtOnce) {
        used = fill(out, used, first, std::min(rows, first + rowsAtOnce));
        if (used >= SequentialPiece) {
            sink({out.data(), used});
            used = 0;
        }
    }
    if (used != 0 || rows == 0) {
        sink({out.data(), used});
    }
}

// Range k is formatted into slot k % slots once range k - slots has been handed on; the ranges are
// taken in turn by ForEachIndex. The thread that finishes the range next in order hands it on, and
// every range after it that is ready, while the others go on formatting: one thread at a time hands
// on (handing_), so the sink sees the ranges in order, from whichever thread. One lock; each slot has
// a condition of its own, so that handing a range on wakes only the thread that waits for its slot.
class OrderedRanges {
public:
    OrderedRanges(std::size_t rows, std::size_t rangeRows, std::size_t slots, std::size_t slotBytes,
                  const SlotFill& fill, const std::function<void(std::string_view)>& sink)
        : rows_(rows), rangeRows_(rangeRows), ranges_((rows + rangeRows - 1) / rangeRows), fill_(fill),
          sink_(sink), slots_(std::make_unique<Slot[]>(slots)), slotCount_(slots) {
        for (std::size_t s = 0; s < slots; ++s) {
            slots_[s].Free = s;
            slots_[s].Text.reserve(slotBytes);
        }
    }

    void Run(unsigned threads) {
        ForEachIndex(ranges_, threads, [this](std::size_t range, unsigned) {
            try {
                Format(range);
                HandOnReady();
            } catch (...) {
                Stop();
                throw;
            }
        });
    }

private:
    struct Slot {
        std::condition_variable Changed;
        std::size_t Free = NoRange;   // the range that may be formatted into it
        std::size_t Ready = NoRange;  // the range it holds, formatted
        std::string Text;
        std::size_t Used = 0;  // bytes of Text that hold the range
    };

    void Format(std::size_t range) {
        Slot& slot = slots_[range % slotCount_];
        {
            std::unique_lock lock(mutex_);
            slot.Changed.wait(lock, [&] { return stopped_ || slot.Free == range; });
            if (stopped_) {
                return;
            }
        }
        // The slot is this thread's until it is marked ready.
        const std::size_t first = range * rangeRows_;
        slot.Used = fill_(slot.Text, 0, first, std::min(rows_, first + rangeRows_));
        const std::lock_guard lock(mutex_);
        slot.Ready = range;
    }

    // Hands on the ranges ready from the next one on, unless another thread does so already: that
    // one then sees this range ready too (marked under the same lock as handing_ is looked at).
    void HandOnReady() {
        std::unique_lock lock(mutex_);
        if (handing_) {
            return;
        }
        handing_ = true;
        while (!stopped_ && next_ < ranges_ && slots_[next_ % slotCount_].Ready == next_) {
            Slot& slot = slots_[next_ % slotCount_];
            lock.unlock();
            try {
                sink_({slot.Text.data(), slot.Used});
            } catch (...) {
                lock.lock();
                handing_ = false;
                throw;
            }
            lock.lock();
            slot.Free = next_ + slotCount_;
            ++next_;
            // The thread of the range after next in this slot, which waits on.
            slot.Changed.notify_all();
        }
        handing_ = false;
    }

    // After a failure: every thread waiting for a slot gives up.
    void Stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        for (std::size_t s = 0; s < slotCount_; ++s) {
            slots_[s].Changed.notify_all();
        }
    }

    const std::size_t rows_;
    const std::size_t rangeRows_;
    const std::size_t ranges_;
    const SlotFill& fill_;
    const std::function<void(std::string_view)>& sink_;
    const std::unique_ptr<Slot[]> slots_;
    const std::size_t slotCount_;
    std::mutex mutex_;      // guards what follows, and each slot's Free and Ready
    std::size_t next_ = 0;  // the next range to hand on
    bool handing_ = false;  // a thread is handing ranges on
    bool stopped_ = false;  // a range failed: nothing more is formatted or handed on
};

}  // namespace

namespace {

void FillInOrder(std::size_t rows, std::size_t rowMaxBytes, const RowSplit& split, const SlotFill& fill,
                 const std::function<void(std::string_view)>& sink) {
    if (split.Threads <= 1 || rows < split.MinRows) {
        FormatAlone(rows, rowMaxBytes, fill, sink);
        return;
    }
    const std::size_t rangeRows =
        split.RangeRows != 0 ? split.RangeRows : RowsFitting(split.RangeBytes, rowMaxBytes);
    OrderedRanges ranges(rows, rangeRows, SlotsPerThread * split.Threads,
                         std::min(rows, rangeRows) * rowMaxBytes, fill, sink);
    // The caller's thread besides those that format, as it hands on the text they make.
    ranges.Run(split.Threads + 1);
}

}  // namespace

void FormatRowsInOrder(std::size_t rows, std::size_t rowMaxBytes, const RowSplit& split,
                       const RowFormat& format, const std::function<void(std::string_view)>& sink) {
    FillInOrder(
        rows, rowMaxBytes, split,
        [&format](std::string& text, std::size_t used, std::size_t first, std::size_t end) {
            text.resize(used);
            format(text, first, end);
            return text.size();
        },
        sink);
}

void WriteRowsInOrder(std::size_t rows, std::size_t rowMaxBytes, const RowSplit& split,
                      const RowWriter& write, const std::function<void(std::string_view)>& sink) {
    FillInOrder(
        rows, rowMaxBytes, split,
        [&](std::string& text, std::size_t used, std::size_t first, std::size_t end) {
            const std::size_t room = used + (end - first) * rowMaxBytes;
            if (text.size() < room) {
                text.resize(room);
            }
            char* const start = text.data() + used;
            return used + static_cast<std::size_t>(write(start, first, end) - start);
        },
        sink);
}
