#include "src/RowsInOrder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

// Range k is formatted into slot k % slots once range k - slots has been handed on. Each slot has a
// lock of its own, so that handing a range on wakes only the thread that waits for its slot, and the
// slot's text goes to the sink as it is.
class OrderedRanges {
public:
    OrderedRanges(std::size_t rows, std::size_t rangeRows, std::size_t slots, std::size_t slotBytes,
                  const SlotFill& fill)
        : rows_(rows), rangeRows_(rangeRows), ranges_((rows + rangeRows - 1) / rangeRows), fill_(fill),
          slots_(std::make_unique<Slot[]>(slots)), slotCount_(slots) {
        for (std::size_t s = 0; s < slots; ++s) {
            slots_[s].Free = s;
            slots_[s].Text.reserve(slotBytes);
        }
    }

    void Run(unsigned threads, const std::function<void(std::string_view)>& sink) {
        std::vector<std::jthread> workers;
        try {
            for (unsigned t = 0; t < threads; ++t) {
                workers.emplace_back([this] { Work(); });
            }
            HandOn(sink);
        } catch (...) {
            Stop(std::current_exception());
            workers.clear();
            throw;
        }
        workers.clear();
    }

private:
    struct Slot {
        std::mutex Mutex;
        std::condition_variable Changed;
        std::size_t Free = NoRange;   // the range that may be formatted into it
        std::size_t Ready = NoRange;  // the range it holds, formatted
        std::string Text;
        std::size_t Used = 0;  // bytes of Text that hold the range
    };

    void Work() {
        for (;;) {
            const std::size_t range = next_.fetch_add(1, std::memory_order_relaxed);
            if (range >= ranges_) {
                return;
            }
            Slot& slot = slots_[range % slotCount_];
            {
                std::unique_lock lock(slot.Mutex);
                slot.Changed.wait(lock, [&] { return stopped_.load() || slot.Free == range; });
                if (stopped_.load()) {
                    return;
                }
            }
            try {
                const std::size_t first = range * rangeRows_;
                slot.Used = fill_(slot.Text, 0, first, std::min(rows_, first + rangeRows_));
            } catch (...) {
                Stop(std::current_exception());
                return;
            }
            {
                const std::lock_guard lock(slot.Mutex);
                slot.Ready = range;
            }
            // The writer, and perhaps the worker of the range after next in this slot, which waits on.
            slot.Changed.notify_all();
        }
    }

    void HandOn(const std::function<void(std::string_view)>& sink) {
        for (std::size_t range = 0; range < ranges_; ++range) {
            Slot& slot = slots_[range % slotCount_];
            {
                std::unique_lock lock(slot.Mutex);
                slot.Changed.wait(lock, [&] { return stopped_.load() || slot.Ready == range; });
                if (stopped_.load()) {
                    const std::lock_guard errorLock(errorMutex_);
                    std::rethrow_exception(error_);
                }
            }
            sink({slot.Text.data(), slot.Used});
            {
                const std::lock_guard lock(slot.Mutex);
                slot.Free = range + slotCount_;
            }
            slot.Changed.notify_all();
        }
    }

    void Stop(std::exception_ptr error) {
        {
            const std::lock_guard lock(errorMutex_);
            if (!error_) {
                error_ = std::move(error);
            }
        }
        stopped_.store(true);
        // Under each lock, so that no thread between its test and its wait misses the news.
        for (std::size_t s = 0; s < slotCount_; ++s) {
            { const std::lock_guard lock(slots_[s].Mutex); }
            slots_[s].Changed.notify_all();
        }
    }

    const std::size_t rows_;
    const std::size_t rangeRows_;
    const std::size_t ranges_;
    const SlotFill& fill_;
    const std::unique_ptr<Slot[]> slots_;
    const std::size_t slotCount_;
    std::atomic<std::size_t> next_{0};  // the next range to format
    std::atomic<bool> stopped_{false};  // set once error_ holds the first failure
    std::mutex errorMutex_;
    std::exception_ptr error_;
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
                         std::min(rows, rangeRows) * rowMaxBytes, fill);
    ranges.Run(split.Threads, sink);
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
