#include "src/ValuesBehind.h"

#include "PrimaryStream.h"

#include <span>
#include <utility>

ValuesBehind::ValuesBehind(const CsvLayout& layout, OutputFile& values, unsigned threads)
    : layout_(layout), values_(values), threads_(threads < 1 ? 1 : threads), writer_([this] { Write(); }) {}

ValuesBehind::~ValuesBehind() {
    {
        const std::lock_guard lock(mutex_);
        finished_ = true;
        pieces_.clear();
    }
    changed_.notify_all();
}

bool ValuesBehind::Computed(const CQWBaseData& record, std::size_t end, std::shared_ptr<const TimeColumn> times,
                            std::size_t timesFirst) {
    if (abandoned_) {
        return false;
    }
    const ValueColumns columns = ColumnsOf(record.Plots);
    std::vector<std::string> names(columns.Names.begin(), columns.Names.end());
    if (!started_) {
        names_ = std::move(names);
    } else if (names != names_) {
        abandoned_ = true;
        Drain();
        return false;
    }
    Piece piece{.Header = !started_,
                .Columns = columns,
                .Bars = PrimaryStream(record)->Bars.data(),
                .Plots = ViewsOf(columns),
                .First = handedOn_,
                .End = end,
                .Times = std::move(times),
                .TimesFirst = timesFirst};
    started_ = true;
    handedOn_ = end;
    {
        const std::lock_guard lock(mutex_);
        pieces_.push_back(std::move(piece));
    }
    changed_.notify_all();
    return true;
}

void ValuesBehind::Write() {
    const RowSplit split{.Threads = threads_};
    const auto sink = [this](std::string_view text) { values_.Write(text); };
    for (;;) {
        Piece piece;
        {
            std::unique_lock lock(mutex_);
            writing_ = false;
            changed_.notify_all();
            changed_.wait(lock, [this] { return finished_ || !pieces_.empty(); });
            if (pieces_.empty() || error_) {
                return;
            }
            piece = std::move(pieces_.front());
            pieces_.pop_front();
            writing_ = true;
        }
        try {
            if (piece.Header) {
                std::string header;
                AppendValueHeader(header, layout_, piece.Columns);
                sink(header);
            }
            FormatValueRows(layout_, *piece.Times, piece.TimesFirst, piece.Bars, piece.Plots, piece.First, piece.End,
                            split, sink);
        } catch (...) {
            const std::lock_guard lock(mutex_);
            error_ = std::current_exception();
            pieces_.clear();
            writing_ = false;
            changed_.notify_all();
            return;
        }
    }
}

void ValuesBehind::Drain() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return (pieces_.empty() && !writing_) || error_; });
}

void ValuesBehind::Finish() {
    {
        const std::lock_guard lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
    if (writer_.joinable()) {
        writer_.join();
    }
    if (error_) {
        std::rethrow_exception(error_);
    }
}
