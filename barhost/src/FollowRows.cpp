#include "src/FollowRows.h"

#include "PrimaryStream.h"
#include "src/ExitCodes.h"
#include "src/JobThreads.h"
#include "src/PluginCall.h"
#include "src/RowsInOrder.h"

#include <algorithm>
#include <exception>
#include <string_view>

namespace {

// Fewer rows are formatted by the loop's thread alone.
constexpr std::size_t ParallelRows = std::size_t{1} << 14;
// Copies of rows waiting for the writer, at most: the computing thread runs ahead of it by so many
// batches of bars, and waits there.
constexpr std::size_t RowsAhead = 2;

}  // namespace

FollowRows::FollowRows(const Job& job, const CPluginModule& plugin, const FollowFeed& feed,
                       Reporter& reporter)
    : job_(job), plugin_(plugin), feed_(feed), reporter_(reporter), behind_(RowsAhead), spent_(RowsAhead),
      behindExit_(ExitOk) {}

FollowRows::~FollowRows() { behind_.Drop(); }

void FollowRows::Open() {
    values_ = std::make_unique<OutputFile>(job_.ValuesPath.value_or("-"), OutputMode::Live);
}

int FollowRows::Write(const CQWBaseData& record, std::size_t first, bool behind) {
    if (const int exit = behindExit_; exit != ExitOk) {
        return exit;
    }
    const std::vector<BarRecord>& bars = PrimaryStream(record)->Bars;
    std::string header;
    std::optional<RowsBehind> rows;
    const int exit = Outcome([&] {
        const auto lock = feed_.Hold();
        const CsvBarStream& stream = feed_.Stream();
        if (!headerWritten_) {
            WarnIfNothingPlotted(plugin_, record, job_.Name, reporter_);
            columns_ = ColumnsOf(record.Plots);
            AppendValueHeader(header, stream.Layout(), columns_);
            headerWritten_ = true;
            first = 0;
            rowsOut_ = 0;
        } else if (record.Plots.size() != columns_.Series.size() && !warnedNewPlot_) {
            reporter_.Say(job_.Name +
                          ": the plug-in plotted a new name after the first bar; it has no column");
            warnedNewPlot_ = true;
        }
        if (behind && bars.size() - first >= ParallelRows) {
            // The caller computes the next bars meanwhile, which may change these rows' values and
            // move the record's arrays: the rows go from copies, into room written before.
            rows = spent_.TryPop();
            if (!rows) {
                rows.emplace();
            }
            CopyRows(*rows, bars, first);
        }
    });
    if (exit != ExitOk) {
        return exit;
    }
    rowsAgain_ = rowsAgain_ || first < rowsOut_;
    rowsOut_ = bars.size();
    if (rows) {
        rows->Header = std::move(header);
        if (!writer_.joinable()) {
            writer_ = std::jthread([this] { WriteRowsBehind(); });
        }
        behind_.Push(std::move(*rows));  // refused once the writer has failed, which it returns
        return behindExit_;
    }
    if (const int failed = AllWritten(); failed != ExitOk) {
        return failed;
    }
    return Outcome([&] {
        if (!header.empty()) {
            values_->Write(header);
        }
        // The rows of a long history are formatted by the job's threads; a live bar's row is
        // written at once. The stream is held while rows are formatted, not while they are written.
        const RowSplit split{.Threads = job_.Threads, .MinRows = ParallelRows};
        FormatRowsInOrder(
            bars.size() - first, ValueRowMaxBytes(columns_), split,
            [&](std::string& out, std::size_t from, std::size_t to) {
                const auto lock = feed_.Hold();
                const std::vector<PlotView> plots = ViewsOf(columns_);
                for (std::size_t i = first + from; i < first + to; ++i) {
                    AppendRow(out, plots, i, bars[i].Time);
                }
            },
            [this](std::string_view piece) { values_->Write(piece); });
    });
}

int FollowRows::Outcome(const std::function<void()>& write) {
    try {
        write();
    } catch (const ReaderGone&) {
        return ExitReaderGone;
    } catch (const std::exception& error) {
        reporter_.Say(error.what());
        return ExitOutput;
    }
    return ExitOk;
}

int FollowRows::AllWritten() {
    behind_.Drain();
    return behindExit_;
}

void FollowRows::WriteRowsBehind() {
    while (std::optional<RowsBehind> rows = behind_.Pop()) {
        if (const int exit = Outcome([&] { WriteBehind(*rows); }); exit != ExitOk) {
            behindExit_ = exit;
            behind_.Drop();  // nothing more is written; Push and Drain return
            return;
        }
        spent_.TryPush(*rows);
        behind_.Done();
    }
}

void FollowRows::CopyRows(RowsBehind& rows, const std::vector<BarRecord>& bars, std::size_t first) const {
    const CsvBarStream& stream = feed_.Stream();
    rows.First = first;
    rows.Layout = stream.Layout();
    rows.Times = stream.Times().Slice(first, bars.size());
    rows.Instants.resize(bars.size() - first);
    for (std::size_t i = first; i < bars.size(); ++i) {
        rows.Instants[i - first] = bars[i].Time;
    }
    rows.Values.resize(columns_.Series.size());
    rows.Plotted.resize(columns_.Series.size());
    for (std::size_t c = 0; c < columns_.Series.size(); ++c) {
        const CPlotSeries* series = columns_.Series[c];
        const std::size_t end = std::min({series->Values.size(), series->Plotted.size(), bars.size()});
        const std::size_t from = std::min(first, end);
        rows.Values[c].assign(series->Values.begin() + static_cast<std::ptrdiff_t>(from),
                              series->Values.begin() + static_cast<std::ptrdiff_t>(end));
        rows.Plotted[c].assign(series->Plotted.begin() + static_cast<std::ptrdiff_t>(from),
                               series->Plotted.begin() + static_cast<std::ptrdiff_t>(end));
    }
    rows.HeldIndex.reset();
    rows.HeldText.clear();
    if (heldTime_) {
        rows.HeldIndex = heldTime_->Index;
        rows.HeldText = heldTime_->Text;
    }
}

void FollowRows::WriteBehind(const RowsBehind& rows) {
    std::vector<PlotView> plots;
    for (std::size_t c = 0; c < rows.Values.size(); ++c) {
        plots.push_back({rows.Values[c].data(), rows.Plotted[c].data(), rows.Values[c].size()});
    }
    const auto sink = [this](std::string_view piece) { values_->Write(piece); };
    if (!rows.Header.empty()) {
        sink(rows.Header);
    }
    // The threads the job keeps for writing: the others read and compute the next bars meanwhile.
    const RowSplit split{.Threads = WritingThreads(job_.Threads), .MinRows = ParallelRows};
    const auto write = [&](std::size_t from, std::size_t to) {
        FormatValueRows(rows.Layout, rows.Times, 0, rows.Instants.data(), plots, from, to, split, sink);
    };
    const std::size_t count = rows.Instants.size();
    const std::size_t held =
        rows.HeldIndex && *rows.HeldIndex >= rows.First && *rows.HeldIndex - rows.First < count
            ? *rows.HeldIndex - rows.First
            : count;
    write(0, held);
    if (held < count) {
        std::string row;
        AppendValueRow(row, rows.Layout, rows.HeldText, plots, held);
        sink(row);
        write(held + 1, count);
    }
}

// The row of bar index, the feed held.
void FollowRows::AppendRow(std::string& out, std::span<const PlotView> plots, std::size_t index,
                           std::int64_t time) const {
    const CsvBarStream& stream = feed_.Stream();
    if (heldTime_ && heldTime_->Index == index) {
        AppendValueRow(out, stream.Layout(), heldTime_->Text, plots, index);
        return;
    }
    AppendValueRow(out, stream.Layout(), stream.Times(), plots, index, time);
}

// The latest of the bars taken is the last one (a late correction of an earlier bar may come after
// it), unless all of them are older than the bars computed.
void FollowRows::HoldLastTime(std::span<const BarRecord> taken, const std::vector<BarRecord>& bars) {
    heldTime_.reset();
    const CsvBarStream& stream = feed_.Stream();
    if (!taken.empty() && stream.Layout().HasTime && stream.Times().Size() > 0) {
        const std::size_t index = stream.Times().Size() - 1;
        std::int64_t latest = taken.front().Time;
        for (const BarRecord& bar : taken) {
            latest = std::max(latest, bar.Time);
        }
        // The bars computed before these: all of bars, or those before taken where taken is their
        // end (bars taken straight into the record).
        const bool ending = !bars.empty() && taken.data() >= bars.data() && taken.data() <= &bars.back();
        const std::size_t before =
            ending ? static_cast<std::size_t>(taken.data() - bars.data()) : bars.size();
        if (before > 0) {
            latest = std::max(latest, bars[before - 1].Time);
        }
        heldTime_ = HeldTime{index, stream.Times().Text(index, latest)};
    }
}

std::unique_ptr<OutputFile> FollowRows::FinalTable(const CQWBaseData& record) const {
    if (!values_ || values_->IsStream() || !rowsAgain_ || !headerWritten_) {
        return nullptr;
    }
    auto table = std::make_unique<OutputFile>(*job_.ValuesPath);
    const std::vector<BarRecord>& bars = PrimaryStream(record)->Bars;
    const auto lock = feed_.Hold();
    const CsvBarStream& stream = feed_.Stream();
    std::string header;
    AppendValueHeader(header, stream.Layout(), columns_);
    table->Write(header);
    FormatValueRows(stream.Layout(), stream.Times(), 0, bars.data(), ViewsOf(columns_), 0, bars.size(),
                    RowSplit{.Threads = job_.Threads}, [&](std::string_view piece) { table->Write(piece); });
    return table;
}

int FollowRows::Commit(int exit) {
    exit = std::max(exit, AllWritten());
    if (values_) {
        try {
            values_->Commit();
        } catch (const std::exception& error) {
            reporter_.Say(error.what());
            exit = std::max<int>(exit, ExitOutput);
        }
    }
    return exit;
}
