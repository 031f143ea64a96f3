#include "src/ValuesBehind.h"

#include "PrimaryStream.h"

#include <algorithm>
#include <bit>
#include <span>
#include <utility>

ValuesBehind::ValuesBehind(const CsvLayout& layout, OutputFile& values, unsigned threads)
    : layout_(layout), values_(values), threads_(threads < 1 ? 1 : threads), writer_([this] { Write(); }) {}

// Rows not yet written are dropped; the writer ends after the piece it is writing (writer_ is joined
// as the first member to go).
ValuesBehind::~ValuesBehind() { pieces_.Drop(); }

namespace {

// A digest of the first rows rows of the plots as views show them: each row's value bits with its
// flag, in four lanes of a multiply-and-xor chain so that the rows do not wait on each other, and how
// many rows each view holds.
std::uint64_t DigestOf(std::span<const PlotView> views, std::size_t rows) {
    constexpr std::uint64_t Prime = 1099511628211ull;
    std::uint64_t lanes[4] = {14695981039346656037ull, 1, 2, 3};
    for (const PlotView& view : views) {
        const std::size_t to = std::min(rows, view.Size);
        lanes[0] = (lanes[0] ^ to) * Prime;
        for (std::size_t i = 0; i < to; ++i) {
            const std::uint64_t row = std::bit_cast<std::uint64_t>(view.Values[i]) ^
                                      (std::uint64_t{view.Plotted[i]} * 0x9E3779B97F4A7C15ull);
            std::uint64_t& lane = lanes[i & 3];
            lane = (lane ^ row) * Prime;
        }
    }
    return ((lanes[0] * Prime ^ lanes[1]) * Prime ^ lanes[2]) * Prime ^ lanes[3];
}

}  // namespace

bool ValuesBehind::Computed(const CQWBaseData& record, std::size_t end,
                            std::shared_ptr<const TimeColumn> times, std::size_t timesFirst) {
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
    // The piece's plot values copied while the plug-in is not running; its rows are written from
    // the copies, numbered from the piece's first bar.
    const std::size_t first = handedOn_;
    Piece piece{.Header = !started_,
                .Columns = columns,
                .Bars = PrimaryStream(record)->Bars.data() + first,
                .Values = {},
                .Plotted = {},
                .Plots = {},
                .First = first,
                .Rows = end - first,
                .Times = std::move(times),
                // Wraps around when the times begin before the piece: the writer's bar index minus
                // it is the bar's index in the times all the same, in size_t's modular arithmetic.
                .TimesFirst = timesFirst - first};
    for (const PlotView& live : ViewsOf(columns)) {
        const std::size_t to = std::min(end, live.Size);
        const std::size_t from = std::min(first, to);
        piece.Values.emplace_back(live.Values + from, live.Values + to);
        piece.Plotted.emplace_back(live.Plotted + from, live.Plotted + to);
        piece.Plots.push_back({piece.Values.back().data(), piece.Plotted.back().data(), to - from});
    }
    started_ = true;
    handedOn_ = end;
    pieces_.Push(std::move(piece));
    return true;
}

bool ValuesBehind::StillAsWritten(const CQWBaseData& record) {
    Drain();
    const std::lock_guard lock(writtenMutex_);
    const std::vector<PlotView> views = ViewsOf(ColumnsOf(record.Plots));
    for (const Written& rows : written_) {
        // The live views are numbered from bar 0: the same rows, from their first bar on.
        std::vector<PlotView> from;
        for (const PlotView& view : views) {
            const std::size_t start = std::min(rows.First, view.Size);
            from.push_back({view.Values + start, view.Plotted + start, view.Size - start});
        }
        if (DigestOf(from, rows.Rows) != rows.Digest) {
            return false;
        }
    }
    return true;
}

void ValuesBehind::Write() {
    const RowSplit split{.Threads = threads_};
    const auto sink = [this](std::string_view text) { values_.Write(text); };
    while (std::optional<Piece> piece = pieces_.Pop()) {
        try {
            if (piece->Header) {
                std::string header;
                AppendValueHeader(header, layout_, piece->Columns);
                sink(header);
            }
            FormatValueRows(layout_, *piece->Times, piece->TimesFirst, piece->Bars, piece->Plots, 0,
                            piece->Rows, split, sink);
            // Digested here rather than where the copies are made, off the computing thread.
            const Written rows{piece->First, piece->Rows, DigestOf(piece->Plots, piece->Rows)};
            const std::lock_guard lock(writtenMutex_);
            written_.push_back(rows);
        } catch (...) {
            error_ = std::current_exception();
            pieces_.Drop();
            return;
        }
        pieces_.Done();
    }
}

void ValuesBehind::Drain() { pieces_.Drain(); }

void ValuesBehind::Finish() {
    pieces_.Close();
    if (writer_.joinable()) {
        writer_.join();
    }
    if (error_) {
        std::rethrow_exception(error_);
    }
}
