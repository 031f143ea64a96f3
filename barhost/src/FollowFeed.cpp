#include "src/FollowFeed.h"

#include "src/ExitCodes.h"
#include "src/JobThreads.h"
#include "src/ReadAhead.h"
#include "src/Stopwatch.h"

#include <algorithm>
#include <exception>
#include <span>
#include <string_view>

namespace {

constexpr int PollMs = 200;
// Blocks of text a pipe's reader parses ahead of the bars computed, at most: each a few mebibytes
// at most, so some ten mebibytes of bars and of their rows' text.
constexpr std::size_t BlocksAhead = 3;

// A live feed re-sends the bar still forming, and may send a late correction of an earlier one.
CsvReadOptions StreamOptions(const Job& job) {
    CsvReadOptions options = job.Csv;
    options.RepeatUpdatesLast = true;
    options.PassEarlierRows = true;
    return options;
}

}  // namespace

FollowFeed::FollowFeed(const Job& job, Reporter& reporter)
    : job_(job), reporter_(reporter), stream_(StreamOptions(job)) {}

void FollowFeed::Open() { input_.emplace(job_.Input); }

bool FollowFeed::HasTime() const {
    const auto lock = Hold();
    return stream_.Layout().HasTime;
}

std::string FollowFeed::TimeText(std::int64_t instant) const {
    const auto lock = Hold();
    const TimeColumn& times = stream_.Times();
    return times.Text(times.Size(), instant);
}

FollowFeed::End FollowFeed::Run(const StopSignals& signals, Consumer& consumer) {
    return input_->Growing() ? FollowFile(signals, consumer) : ReadPipe(signals, consumer);
}

int FollowFeed::Hand(std::vector<BarRecord>& fresh, Consumer& consumer) {
    if (fresh.empty()) {
        return ExitOk;
    }
    sawBars_ = true;
    return consumer.Bars(fresh);
}

// Says which lines were skipped since the last report, and which look wrong.
void FollowFeed::ReportLines() {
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
    const std::span<const CsvReason> notes = stream_.Notes();
    reporter_.Notes(job_.Name, notes.subspan(std::min(reportedNotes_, notes.size())));
    reportedNotes_ = notes.size();
    reporter_.Skipped(job_.Name, fresh(stream_.SkippedLines(), reportedSkipped_));
    // Suspicious bars get one warning, at the first read that has any, as in a batch run.
    if (reportedSuspicious_ == 0) {
        reporter_.Suspicious(job_.Name, fresh(stream_.SuspiciousLines(), reportedSuspicious_));
    }
}

// A fresh read of the followed file from its start.
void FollowFeed::Restart(const std::string& why, Consumer& consumer) {
    reporter_.Say(job_.Name + ": " + why + "; reading it again from its start");
    stream_ = CsvBarStream(StreamOptions(job_));
    reportedSkipped_ = 0;
    reportedSuspicious_ = 0;
    reportedNotes_ = 0;
    consumer.Restarted();
}

// At the end of what the followed file holds: a file truncated or replaced by a new one is read
// again from its start (restarted). Returns the exit status of a failure, or ExitOk.
int FollowFeed::CheckReplaced(bool& restarted, Consumer& consumer) {
    restarted = false;
    switch (input_->Look()) {
    case FollowedInput::Change::None: return ExitOk;
    case FollowedInput::Change::Gone:
        if (!saidGone_) {
            reporter_.Say(job_.Name + ": the file is gone; waiting for a new one of that name");
            saidGone_ = true;
        }
        return ExitOk;
    case FollowedInput::Change::Replaced:
        saidGone_ = false;
        // The old file was read to its end, and ends here.
        if (const int exit = EndOfText(consumer); exit != ExitOk) {
            return exit;
        }
        Restart("the file was replaced by a new one", consumer);
        break;
    case FollowedInput::Change::Truncated:
        // What was read of it is gone: a line it left unfinished is not computed.
        Restart("the file was truncated", consumer);
        break;
    }
    restarted = true;
    return ExitOk;
}

// Where a followed text ends for good (stopped, or replaced by another): a complete last row
// without its line end is still computed, and one that was cut off is said.
int FollowFeed::EndOfText(Consumer& consumer) {
    std::vector<BarRecord> fresh;
    const bool finished = stream_.Finish(fresh);
    ReportLines();
    const int exit = Hand(fresh, consumer);
    if (!finished && sawBars_ && stream_.Error()->Reason.Code() != CsvReasonCode::NoBars) {
        reporter_.Say(FormatCsvError(job_.Name, *stream_.Error()) + "; that line was not computed");
    }
    return exit;
}

// A growing regular file: read as far as it goes, then looked at every PollMs for more, or for
// having been truncated or replaced.
FollowFeed::End FollowFeed::FollowFile(const StopSignals& signals, Consumer& consumer) {
    std::vector<char> buffer(std::size_t{1} << 20);
    std::vector<BarRecord> fresh;
    Stopwatch watch;
    while (true) {
        std::size_t got = 0;
        try {
            got = input_->ReadSome(buffer);
        } catch (const std::exception& error) {
            reporter_.Say(error.what());
            return {ExitBadInput};
        }
        if (got == 0) {
            consumer.CaughtUp();
            bool restarted = false;
            if (const int exit = CheckReplaced(restarted, consumer); exit != ExitOk) {
                return {exit};
            }
            if (restarted) {
                continue;
            }
            if (const int signal = signals.Wait(-1, PollMs); signal != 0) {
                return {EndOfText(consumer), signal};
            }
            continue;
        }
        watch.Lap();
        const bool fed = stream_.Feed(std::string_view(buffer.data(), got), fresh);
        readSeconds_ += watch.Lap();
        if (const int exit = AfterRead(fed, fresh, consumer); exit != ExitOk) {
            return {exit};
        }
    }
}

// Standard input or a pipe, to its end: read and parsed on a thread of its own while the bars
// parsed before are computed and written, all of them at once.
FollowFeed::End FollowFeed::ReadPipe(const StopSignals& signals, Consumer& consumer) {
    ReadAhead ahead(*input_, stream_, streamMutex_, signals, BlocksAhead, FollowParsingThreads(job_.Threads));
    // From here on until the thread has stopped, the stream is read holding streamMutex_.
    const auto stopped = [&] {
        const int settled = consumer.Settle();
        ahead.Stop();
        readSeconds_ = ahead.FeedSeconds();
        return settled;
    };
    std::vector<BarRecord> fresh;
    while (true) {
        // Catching up, the bars go straight where they are computed: no copy between.
        std::vector<BarRecord>* into = consumer.TakeInto();
        const std::size_t before = into != nullptr ? into->size() : 0;
        std::vector<BarRecord>& taking = into != nullptr ? *into : fresh;
        const ReadAhead::Taken taken = ahead.Take(taking, [&] {
            ReportLines();
            consumer.Taken(std::span<const BarRecord>(taking).subspan(before));
        });
        int handed = ExitOk;
        if (into != nullptr) {
            sawBars_ = sawBars_ || into->size() > before;
            handed = into->size() > before ? consumer.Appended(before) : ExitOk;
            if (std::vector<BarRecord>* room = consumer.TakeInto()) {
                ahead.ShowRoom(*room);
            }
        } else {
            handed = Hand(fresh, consumer);
        }
        if (const int exit = handed; exit != ExitOk) {
            stopped();
            return {exit};
        }
        if (!taken.Over()) {
            if (taken.Idle) {
                consumer.CaughtUp();
            }
            continue;
        }
        if (const int exit = stopped(); exit != ExitOk) {
            return {exit};
        }
        if (taken.Signal != 0) {
            return {EndOfText(consumer), taken.Signal};
        }
        if (taken.ReadError) {
            reporter_.Say(*taken.ReadError);
            return {ExitBadInput};
        }
        if (taken.FeedFailed) {
            reporter_.Say(FormatCsvError(job_.Name, *stream_.Error()));
            return {ExitBadInput};
        }
        consumer.Taken({});
        const bool finished = stream_.Finish(fresh);
        return {AfterRead(finished, fresh, consumer)};
    }
}

// After a piece of input was read: reports skipped rows, hands on the bars that arrived (those
// before a reader error included), then reports the error, if any.
int FollowFeed::AfterRead(bool readOk, std::vector<BarRecord>& fresh, Consumer& consumer) {
    ReportLines();
    if (const int exit = Hand(fresh, consumer); exit != ExitOk) {
        return exit;
    }
    if (!readOk) {
        reporter_.Say(FormatCsvError(job_.Name, *stream_.Error()));
        return ExitBadInput;
    }
    return ExitOk;
}
