#include "src/FollowRows.h"

#include "PrimaryStream.h"
#include "src/ExitCodes.h"
#include "src/PluginCall.h"
#include "src/RowsInOrder.h"

#include <algorithm>
#include <exception>
#include <string_view>

namespace {

// Fewer rows are formatted by the loop's thread alone.
constexpr std::size_t ParallelRows = std::size_t{1} << 14;

}  // namespace

FollowRows::FollowRows(const Job& job, const CPluginModule& plugin, const FollowFeed& feed,
                       Reporter& reporter)
    : job_(job), plugin_(plugin), feed_(feed), reporter_(reporter) {}

void FollowRows::Open() {
    values_ = std::make_unique<OutputFile>(job_.ValuesPath.value_or("-"), OutputMode::Live);
}

int FollowRows::Write(const CQWBaseData& record, std::size_t first, bool behind) {
    if (const int exit = AllWritten(); exit != ExitOk) {
        return exit;
    }
    const std::vector<BarRecord>& bars = PrimaryStream(record)->Bars;
    return Outcome([&] {
        std::string header;
        {
            const auto lock = feed_.Hold();
            if (!headerWritten_) {
                WarnIfNothingPlotted(plugin_, record, job_.Name, reporter_);
                columns_ = ColumnsOf(record.Plots);
                AppendValueHeader(header, feed_.Stream().Layout(), columns_);
                headerWritten_ = true;
                first = 0;
                rowsOut_ = 0;
            } else if (record.Plots.size() != columns_.Series.size() && !warnedNewPlot_) {
                reporter_.Say(job_.Name +
                              ": the plug-in plotted a new name after the first bar; it has no column");
                warnedNewPlot_ = true;
            }
        }
        if (!header.empty()) {
            values_->Write(header);
        }
        rowsAgain_ = rowsAgain_ || first < rowsOut_;
        rowsOut_ = bars.size();
        if (behind && bars.size() - first >= ParallelRows) {
            // The caller computes the next bars meanwhile, which may move the record's arrays.
            behind_ = std::async(std::launch::async, [this, rows = CopyRows(bars, first)] {
                return Outcome([&] { WriteBehind(rows); });
            });
            return;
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

int FollowRows::AllWritten() { return behind_.valid() ? behind_.get() : ExitOk; }

FollowRows::RowsBehind FollowRows::CopyRows(const std::vector<BarRecord>& bars, std::size_t first) const {
    RowsBehind rows;
    rows.First = first;
    rows.Times.reserve(bars.size() - first);
    for (std::size_t i = first; i < bars.size(); ++i) {
        rows.Times.push_back(bars[i].Time);
    }
    for (const CPlotSeries* series : columns_.Series) {
        const std::size_t end = std::min({series->Values.size(), series->Plotted.size(), bars.size()});
        const std::size_t from = std::min(first, end);
        rows.Values.emplace_back(series->Values.begin() + static_cast<std::ptrdiff_t>(from),
                                 series->Values.begin() + static_cast<std::ptrdiff_t>(end));
        rows.Plotted.emplace_back(series->Plotted.begin() + static_cast<std::ptrdiff_t>(from),
                                  series->Plotted.begin() + static_cast<std::ptrdiff_t>(end));
    }
    if (heldTime_) {
        rows.HeldIndex = heldTime_->Index;
        rows.HeldText = heldTime_->Text;
    }
    return rows;
}

void FollowRows::WriteBehind(const RowsBehind& rows) {
    std::vector<PlotView> plots;
    for (std::size_t c = 0; c < rows.Values.size(); ++c) {
        plots.push_back({rows.Values[c].data(), rows.Plotted[c].data(), rows.Values[c].size()});
    }
    // Half the job's threads at most: the others read and compute the next bars meanwhile.
    const RowSplit split{.Threads = std::max(1u, job_.Threads / 2), .MinRows = ParallelRows};
    FormatRowsInOrder(
        rows.Times.size(), RowMaxBytesOf(plots.size()), split,
        [&](std::string& out, std::size_t from, std::size_t to) {
            const auto lock = feed_.Hold();
            const CsvBarStream& stream = feed_.Stream();
            const bool mayQuote = TimesMayNeedQuotes(stream.Layout(), stream.Times());
            for (std::size_t i = from; i < to; ++i) {
                const std::size_t index = rows.First + i;
                if (rows.HeldIndex == index) {
                    AppendValueRow(out, stream.Layout(), rows.HeldText, plots, i);
                } else {
                    AppendValueRowAt(out, stream.Layout(), stream.Times(), index, rows.Times[i], plots, i,
                                     mayQuote);
                }
            }
        },
        [this](std::string_view piece) { values_->Write(piece); });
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
