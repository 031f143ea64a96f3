#include "FollowLoop.h"

#include "ChartOutput.h"
#include "ExitCodes.h"
#include "FileIo.h"
#include "FollowedInput.h"
#include "PluginCall.h"
#include "ReadAhead.h"
#include "Record.h"
#include "Signals.h"
#include "Stopwatch.h"
#include "RowsInOrder.h"
#include "ValueTable.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string_view>
#include <stdexcept>
#include <vector>

namespace {

constexpr int PollMs = 200;
// Bars a pipe's reader parses ahead of those computed, at most: a few tens of mebibytes of bars and
// of their rows' text.
constexpr std::size_t MaxPendingBars = std::size_t{1} << 18;
// Fewer rows are formatted by the loop's thread alone.
constexpr std::size_t ParallelRows = std::size_t{1} << 14;

CsvReadOptions StreamOptions(const Job& job) {
    CsvReadOptions options = job.Csv;
    options.RepeatUpdatesLast = true;
    options.PassEarlierRows = true;
    return options;
}

bool SameBar(const BarRecord& a, const BarRecord& b) {
    return a.Time == b.Time && a.Open == b.Open && a.High == b.High && a.Low == b.Low && a.Close == b.Close;
}

class FollowRun {
public:
    FollowRun(const Job& job, const CPluginModule& plugin, Reporter& reporter)
        : job_(job), plugin_(plugin), reporter_(reporter), stream_(StreamOptions(job)),
          record_(MakeRecord({}, job.Name)) {}

    int Run();

private:
    int FollowFile(const StopSignals& signals);
    int ReadPipe(const StopSignals& signals);
    void AppendRow(std::string& out, std::size_t index, std::int64_t time) const;
    void HoldLastTime(const std::vector<BarRecord>& taken);
    int AfterRead(bool readOk, std::vector<BarRecord>& fresh);
    int Consume(std::vector<BarRecord>& fresh);
    bool Resync(const BarRecord& bar, std::size_t& first);
    void RefuseInserted(const BarRecord& bar, const BarRecord& last);
    int WriteRows(std::size_t first);
    void ReportLines();
    int EndOfText();
    int Stop(int signal);
    void Restart(const std::string& why);
    int CheckReplaced(bool& restarted);
    void CaughtUp();
    int Finish(int exit);

    const Job& job_;
    const CPluginModule& plugin_;
    Reporter& reporter_;
    CsvBarStream stream_;
    std::unique_ptr<CQWBaseData> record_;
    std::optional<FollowedInput> input_;
    std::unique_ptr<OutputFile> values_;
    bool headerWritten_ = false;
    ValueColumns columns_;
    bool warnedNewPlot_ = false;
    bool reserved_ = false;
    // Held by a pipe's reader thread while it feeds the stream, and by the loop while it reads it.
    mutable std::shared_mutex streamMutex_;
    struct HeldTime {
        std::size_t Index;
        std::string Text;
    };
    std::optional<HeldTime> heldTime_;
    std::size_t reportedSkipped_ = 0;       // skipped and suspicious lines reported so far
    std::size_t reportedSuspicious_ = 0;
    std::size_t reportedNotes_ = 0;
    // After the followed file was truncated or replaced: its bars are checked against those seen
    // until one comes that is not older than the last; these are the ones checked.
    bool resyncing_ = false;
    std::vector<BarRecord> resyncBars_;
    bool saidGone_ = false;
    StageTimes times_;
};

// Says which lines were skipped since the last report, and which look wrong.
void FollowRun::ReportLines() {
    const auto fresh = [](const std::vector<CsvLineRange>& lines, std::size_t& reported) {
        std::vector<CsvLineRange> result;
        for (const CsvLineRange& range : lines) {
            if (range.Last > reported) {
                result.push_back({std::max(range.First, reported + 1), range.Last});
            }
        }
        if (!result.empty()) {
            reported = result.back().Last;
        }
        return result;
    };
    const std::vector<std::string>& notes = stream_.Notes();
    reporter_.Notes(job_.Name, std::vector<std::string>(notes.begin() + static_cast<std::ptrdiff_t>(
                                                             std::min(reportedNotes_, notes.size())),
                                                         notes.end()));
    reportedNotes_ = notes.size();
    reporter_.Skipped(job_.Name, fresh(stream_.SkippedLines(), reportedSkipped_));
    // Suspicious bars get one warning, at the first read that has any, as in a batch run.
    if (reportedSuspicious_ == 0) {
        reporter_.Suspicious(job_.Name, fresh(stream_.SuspiciousLines(), reportedSuspicious_));
    }
}

// A bar of a file read again from its start: true while it is one already seen. When the file turns
// out not to continue them, the record starts afresh, and first is 0.
bool FollowRun::Resync(const BarRecord& bar, std::size_t& first) {
    const std::vector<BarRecord>& bars = PrimaryBars(*record_);
    if (bars.empty()) {
        resyncing_ = false;
        return false;
    }
    if (stream_.Layout().HasTime) {
        if (bar.Time >= bars.back().Time) {
            // The first bar past those seen (or the last one seen, as it was or a new version of
            // it): the file continues them.
            resyncing_ = false;
            resyncBars_.clear();
            return SameBar(bars.back(), bar);
        }
        const auto seen = std::lower_bound(bars.begin(), bars.end(), bar.Time,
                                           [](const BarRecord& b, std::int64_t time) { return b.Time < time; });
        if (seen != bars.end() && SameBar(*seen, bar)) {
            resyncBars_.push_back(bar);
            return true;
        }
    }
    // Not the bars seen: the file is new, and its bars so far start the record afresh.
    reporter_.Say(job_.Name + ": the new contents do not continue the " + std::to_string(bars.size()) +
                  " bars seen: starting afresh from its first bar");
    std::vector<BarRecord> start = std::move(resyncBars_);
    resyncBars_.clear();
    resyncing_ = false;
    record_ = MakeRecord(std::move(start), job_.Name);
    headerWritten_ = false;
    reserved_ = false;
    first = 0;
    return false;
}

// A row with a time before the forming bar's that no bar has: the bars computed stay as they are.
void FollowRun::RefuseInserted(const BarRecord& bar, const BarRecord& last) {
    std::string time;
    std::string lastTime;
    {
        const std::shared_lock lock(streamMutex_);
        const TimeColumn& times = stream_.Times();
        time = times.Text(times.Size(), bar.Time);
        lastTime = times.Text(times.Size(), last.Time);
    }
    reporter_.Say("warning: " + job_.Name + ": skipped a row for " + time + ", after the bar of " + lastTime +
                  ": no bar has that time, and a bar cannot be put among those computed");
}

// Computes and writes the bars that one read brought.
int FollowRun::Consume(std::vector<BarRecord>& fresh) {
    if (fresh.empty()) {
        return ExitOk;
    }
    Stopwatch watch;
    bool hasTime = false;
    {
        const std::shared_lock lock(streamMutex_);
        hasTime = stream_.Layout().HasTime;
    }
    // The plug-in's series and plots grow with the bars; the host makes room for them all, ahead.
    ReserveAhead(*record_, PrimaryBars(*record_).size() + fresh.size());
    std::vector<BarRecord>* bars = &PrimaryBars(*record_);
    std::size_t first = bars->size();
    for (const BarRecord& bar : fresh) {
        if (resyncing_) {
            if (Resync(bar, first)) {
                continue;
            }
            // The record may have started afresh.
            bars = &PrimaryBars(*record_);
            first = std::min(first, bars->size());
        }
        if (hasTime && !bars->empty() && bar.Time <= bars->back().Time) {
            // The forming bar again, or a late correction of an earlier one: that bar and every bar
            // after it are computed again.
            const auto at = std::lower_bound(bars->begin(), bars->end(), bar.Time,
                                             [](const BarRecord& b, std::int64_t time) { return b.Time < time; });
            if (at->Time != bar.Time) {
                RefuseInserted(bar, bars->back());
                continue;
            }
            if (at + 1 != bars->end() && SameBar(*at, bar)) {
                continue;   // an earlier bar sent again as it was
            }
            *at = bar;
            first = std::min(first, static_cast<std::size_t>(at - bars->begin()));
        } else {
            bars->push_back(bar);
        }
    }
    fresh.clear();
    if (first >= PrimaryBars(*record_).size()) {
        return ExitOk;
    }
    if (!CallPlugin(plugin_, *record_, static_cast<std::int32_t>(first), job_.Name,
                    "; the rows before it were written, nothing more", reporter_)) {
        return ExitPlugin;
    }
    times_.Compute += watch.Lap();
    const int exit = WriteRows(first);
    times_.Write += watch.Lap();
    return exit;
}

int FollowRun::WriteRows(std::size_t first) {
    const std::vector<BarRecord>& bars = PrimaryBars(*record_);
    try {
        std::string header;
        {
            const std::shared_lock lock(streamMutex_);
            if (!headerWritten_) {
                WarnIfNothingPlotted(plugin_, *record_, job_.Name, reporter_);
                columns_ = ColumnsOf(record_->Plots);
                AppendValueHeader(header, stream_.Layout(), columns_);
                headerWritten_ = true;
                first = 0;
            } else if (record_->Plots.size() != columns_.Series.size() && !warnedNewPlot_) {
                reporter_.Say(job_.Name + ": the plug-in plotted a new name after the first bar; it has no column");
                warnedNewPlot_ = true;
            }
        }
        if (!header.empty()) {
            values_->Write(header);
        }
        // The rows of a long history are formatted by the job's threads; a live bar's row is
        // written at once. The stream is held while rows are formatted, not while they are written.
        const RowSplit split{.Threads = job_.Threads, .MinRows = ParallelRows};
        FormatRowsInOrder(
            bars.size() - first, ValueRowMaxBytes(columns_), split,
            [&](std::string& out, std::size_t from, std::size_t to) {
                const std::shared_lock lock(streamMutex_);
                for (std::size_t i = first + from; i < first + to; ++i) {
                    AppendRow(out, i, bars[i].Time);
                }
            },
            [this](std::string_view piece) { values_->Write(piece); });
    } catch (const ReaderGone&) {
        return ExitReaderGone;
    } catch (const std::exception& error) {
        reporter_.Say(error.what());
        return ExitOutput;
    }
    return ExitOk;
}

// The row of bar index, the stream held. The time of the last bar taken from a pipe's reader is
// written as it was when taken: the reader may have read a new version of that bar since, with the
// same instant written in another way.
void FollowRun::AppendRow(std::string& out, std::size_t index, std::int64_t time) const {
    const std::size_t start = out.size();
    AppendValueRow(out, stream_.Layout(), stream_.Times(), columns_, index, time);
    if (heldTime_ && heldTime_->Index == index) {
        const std::string now = stream_.Times().Text(index, time);
        if (now != heldTime_->Text) {
            out.replace(start, now.size(), heldTime_->Text);
        }
    }
}

// The time of the last bar just taken from a pipe's reader, the stream held: the latest of them (a
// late correction of an earlier bar may come after it).
void FollowRun::HoldLastTime(const std::vector<BarRecord>& taken) {
    heldTime_.reset();
    if (!taken.empty() && stream_.Layout().HasTime && stream_.Times().Size() > 0) {
        const std::size_t index = stream_.Times().Size() - 1;
        std::int64_t latest = taken.front().Time;
        for (const BarRecord& bar : taken) {
            latest = std::max(latest, bar.Time);
        }
        if (const std::vector<BarRecord>& bars = PrimaryBars(*record_); !bars.empty()) {
            latest = std::max(latest, bars.back().Time);
        }
        heldTime_ = HeldTime{index, stream_.Times().Text(index, latest)};
    }
}

// No more input is waiting: the history is in, and from here bars come one by one, each of which
// would otherwise regrow the record's containers, all at once, at some live bar. The host owns
// them, so it makes room.
void FollowRun::CaughtUp() {
    ReserveHeadroom(*record_);
    reserved_ = true;
}

// A fresh read of the followed file from its start.
void FollowRun::Restart(const std::string& why) {
    reporter_.Say(job_.Name + ": " + why + "; reading it again from its start");
    stream_ = CsvBarStream(StreamOptions(job_));
    reportedSkipped_ = 0;
    reportedSuspicious_ = 0;
    reportedNotes_ = 0;
    resyncing_ = !PrimaryBars(*record_).empty();
    resyncBars_.clear();
}

// At the end of what the followed file holds: a file truncated or replaced by a new one is read
// again from its start (restarted). Returns the exit status of a failure, or ExitOk.
int FollowRun::CheckReplaced(bool& restarted) {
    restarted = false;
    switch (input_->Look()) {
    case FollowedInput::Change::None:
        return ExitOk;
    case FollowedInput::Change::Gone:
        if (!saidGone_) {
            reporter_.Say(job_.Name + ": the file is gone; waiting for a new one of that name");
            saidGone_ = true;
        }
        return ExitOk;
    case FollowedInput::Change::Replaced:
        saidGone_ = false;
        // The old file was read to its end, and ends here.
        if (const int exit = EndOfText(); exit != ExitOk) {
            return exit;
        }
        Restart("the file was replaced by a new one");
        break;
    case FollowedInput::Change::Truncated:
        // What was read of it is gone: a line it left unfinished is not computed.
        Restart("the file was truncated");
        break;
    }
    restarted = true;
    return ExitOk;
}

// Where a followed file ends for good (stopped, or replaced by another): a complete last row
// without its line end is still computed, and one that was cut off is said.
int FollowRun::EndOfText() {
    std::vector<BarRecord> fresh;
    const bool finished = stream_.Finish(fresh);
    ReportLines();
    const int exit = Consume(fresh);
    if (!finished && !PrimaryBars(*record_).empty() && stream_.Error()->Reason.rfind("no bars", 0) != 0) {
        reporter_.Say(FormatCsvError(job_.Name, *stream_.Error()) +
                      "; that line was not computed");
    }
    return exit;
}

int FollowRun::Stop(int signal) {
    const int exit = EndOfText();
    reporter_.Say("stopped by " + SignalName(signal) + " after " + std::to_string(PrimaryBars(*record_).size()) +
                  " bars");
    return Finish(exit);
}

int FollowRun::Finish(int exit) {
    if (values_) {
        try {
            values_->Commit();
        } catch (const std::exception& error) {
            reporter_.Say(error.what());
            exit = std::max<int>(exit, ExitOutput);
        }
    }
    const std::vector<BarRecord>& bars = PrimaryBars(*record_);
    if (exit == ExitOk && job_.ChartPath && !bars.empty()) {
        try {
            Stopwatch watch;
            WriteOutput(*job_.ChartPath, RenderChart(ChartTitle(plugin_, job_), bars, stream_.Layout().HasTime, record_->Plots,
                                                     ClockOf(stream_.Times(), bars).View(), job_.ChartKind,
                                                     job_.Threads));
            times_.Chart = watch.Lap();
            times_.HasChart = true;
            if (!job_.Quiet) {
                reporter_.Say("wrote the chart to " + *job_.ChartPath);
            }
        } catch (const std::exception& error) {
            reporter_.Say(error.what());
            exit = ExitOutput;
        }
    }
    if (exit == ExitOk && !job_.Quiet && values_ && !values_->IsStream()) {
        reporter_.Say("wrote the values of " + std::to_string(bars.size()) + " bars to " + values_->Path());
    }
    if (job_.Timings) {
        reporter_.Write(FormatTimings(job_.Name, bars.size(), times_));
    }
    return exit;
}

int FollowRun::Run() {
    try {
        input_.emplace(job_.Input);
        values_ = std::make_unique<OutputFile>(job_.ValuesPath.value_or("-"), OutputMode::Live);
    } catch (const std::exception& error) {
        reporter_.Say(error.what());
        return input_ ? ExitOutput : ExitBadInput;
    }
    const StopSignals signals;
    return input_->Growing() ? FollowFile(signals) : ReadPipe(signals);
}

// A growing regular file: read as far as it goes, then looked at every PollMs for more, or for
// having been truncated or replaced.
int FollowRun::FollowFile(const StopSignals& signals) {
    std::vector<char> buffer(std::size_t{1} << 20);
    std::vector<BarRecord> fresh;
    Stopwatch watch;
    while (true) {
        std::size_t got = 0;
        try {
            got = input_->ReadSome(buffer);
        } catch (const std::exception& error) {
            reporter_.Say(error.what());
            return Finish(ExitBadInput);
        }
        if (got == 0) {
            if (!reserved_ && !PrimaryBars(*record_).empty()) {
                CaughtUp();
            }
            bool restarted = false;
            if (const int exit = CheckReplaced(restarted); exit != ExitOk) {
                return Finish(exit);
            }
            if (restarted) {
                continue;
            }
            if (const int signal = signals.Wait(-1, PollMs); signal != 0) {
                return Stop(signal);
            }
            continue;
        }
        watch.Lap();
        const bool fed = stream_.Feed(std::string_view(buffer.data(), got), fresh);
        times_.Read += watch.Lap();
        if (const int exit = AfterRead(fed, fresh); exit != ExitOk) {
            return Finish(exit);
        }
    }
}

// Standard input or a pipe, to its end: read and parsed on a thread of its own while the bars
// parsed before are computed and written, all of them at once.
int FollowRun::ReadPipe(const StopSignals& signals) {
    ReadAhead ahead(*input_, stream_, streamMutex_, signals, MaxPendingBars);
    // From here on until the thread has stopped, the stream is read holding streamMutex_.
    const auto stopped = [&] {
        ahead.Stop();
        times_.Read = ahead.FeedSeconds();
    };
    std::vector<BarRecord> fresh;
    while (true) {
        const ReadAhead::Taken taken = ahead.Take(fresh, [&] {
            ReportLines();
            HoldLastTime(fresh);
        });
        if (const int exit = Consume(fresh); exit != ExitOk) {
            stopped();
            return Finish(exit);
        }
        if (!taken.Over()) {
            if (taken.Idle && !reserved_ && !PrimaryBars(*record_).empty()) {
                CaughtUp();
            }
            continue;
        }
        stopped();
        if (taken.Signal != 0) {
            return Stop(taken.Signal);
        }
        if (taken.ReadError) {
            reporter_.Say(*taken.ReadError);
            return Finish(ExitBadInput);
        }
        if (taken.FeedFailed) {
            reporter_.Say(FormatCsvError(job_.Name, *stream_.Error()));
            return Finish(ExitBadInput);
        }
        heldTime_.reset();
        const bool finished = stream_.Finish(fresh);
        return Finish(AfterRead(finished, fresh));
    }
}

// After a piece of input was read: reports skipped rows, computes and writes the bars that arrived
// (those before a reader error included), then reports the error, if any.
int FollowRun::AfterRead(bool readOk, std::vector<BarRecord>& fresh) {
    ReportLines();
    if (const int exit = Consume(fresh); exit != ExitOk) {
        return exit;
    }
    if (!readOk) {
        reporter_.Say(FormatCsvError(job_.Name, *stream_.Error()));
        return ExitBadInput;
    }
    return ExitOk;
}

}  // namespace

int RunFollow(const Job& job, const CPluginModule& plugin, Reporter& reporter) {
    FollowRun run(job, plugin, reporter);
    return run.Run();
}
