#include "RowsInOrder.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <limits>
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

void FormatAlone(std::size_t rows, std::size_t rowMaxBytes, const RowFormat& format,
                 const std::function<void(std::string_view)>& sink) {
    const std::size_t rowsPerPiece = RowsFitting(SequentialPiece, rowMaxBytes);
    std::string out;
    out.reserve(rowsPerPiece * rowMaxBytes);
    for (std::size_t first = 0; first < rows; first += rowsPerPiece) {
        out.clear();
        format(out, first, std::min(rows, first + rowsPerPiece));
        sink(out);
    }
}

// Range k is formatted into slot k % slots once range k - slots has been handed on.
class OrderedRanges {
public:
    OrderedRanges(std::size_t rows, std::size_t rangeRows, std::size_t slots, const RowFormat& format)
        : rows_(rows), rangeRows_(rangeRows), ranges_((rows + rangeRows - 1) / rangeRows), format_(format),
          texts_(slots), ready_(slots, NoRange) {}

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
    void Work() {
        for (;;) {
            std::size_t range = 0;
            {
                std::unique_lock lock(mutex_);
                range = next_++;
                if (range >= ranges_) {
                    return;
                }
                slotFree_.wait(lock, [&] { return stop_ || range < written_ + texts_.size(); });
                if (stop_) {
                    return;
                }
            }
            const std::size_t slot = range % texts_.size();
            try {
                texts_[slot].clear();
                const std::size_t first = range * rangeRows_;
                format_(texts_[slot], first, std::min(rows_, first + rangeRows_));
            } catch (...) {
                Stop(std::current_exception());
                return;
            }
            {
                const std::lock_guard lock(mutex_);
                ready_[slot] = range;
            }
            rangeReady_.notify_one();
        }
    }

    void HandOn(const std::function<void(std::string_view)>& sink) {
        std::string pending;
        pending.reserve(2 * SequentialPiece);
        for (std::size_t range = 0; range < ranges_; ++range) {
            const std::size_t slot = range % texts_.size();
            {
                std::unique_lock lock(mutex_);
                rangeReady_.wait(lock, [&] { return stop_ || ready_[slot] == range; });
                if (error_) {
                    std::rethrow_exception(error_);
                }
            }
            // Ranges are small for the sake of memory; the sink gets pieces of the sequential size,
            // so that a file is written in as few calls.
            pending.append(texts_[slot]);
            {
                const std::lock_guard lock(mutex_);
                written_ = range + 1;
            }
            slotFree_.notify_all();
            if (pending.size() >= SequentialPiece || range + 1 == ranges_) {
                sink(pending);
                pending.clear();
            }
        }
    }

    void Stop(std::exception_ptr error) {
        {
            const std::lock_guard lock(mutex_);
            if (!error_) {
                error_ = std::move(error);
            }
            stop_ = true;
        }
        slotFree_.notify_all();
        rangeReady_.notify_all();
    }

    const std::size_t rows_;
    const std::size_t rangeRows_;
    const std::size_t ranges_;
    const RowFormat& format_;
    std::vector<std::string> texts_;
    std::mutex mutex_;
    std::condition_variable rangeReady_;   // the writer waits on it, alone
    std::condition_variable slotFree_;     // the workers wait on it
    std::vector<std::size_t> ready_;   // the range each slot holds, formatted
    std::size_t next_ = 0;             // the next range to format
    std::size_t written_ = 0;          // ranges handed on
    bool stop_ = false;
    std::exception_ptr error_;
};

}  // namespace

void FormatRowsInOrder(std::size_t rows, std::size_t rowMaxBytes, const RowSplit& split, const RowFormat& format,
                       const std::function<void(std::string_view)>& sink) {
    if (split.Threads <= 1 || rows < split.MinRows) {
        FormatAlone(rows, rowMaxBytes, format, sink);
        return;
    }
    const std::size_t rangeRows = split.RangeRows != 0 ? split.RangeRows : RowsFitting(split.RangeBytes, rowMaxBytes);
    OrderedRanges ranges(rows, rangeRows, SlotsPerThread * split.Threads, format);
    ranges.Run(split.Threads, sink);
}
