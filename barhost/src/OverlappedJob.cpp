#include "src/OverlappedJob.h"

// The threads of one overlapped job, what crosses between them, and who joins whom:
// - the job's thread pops pieces of bars from HandOver::Pieces (a HandOverQueue, under its own lock),
//   appends them to the record and runs Execute on them; it alone touches the record.
// - the reading thread (ReadAndHandOn, with readers of its own in ForEachIndex) pushes the pieces in
//   order, at most PiecesAhead waiting, backing the record's room first (RoomForBars, under its lock).
// - ValuesBehind's writer pops copies of the computed rows from its own queue and writes them
//   (ForEachIndex in RowsInOrder); the record's bars stay put until it has drained.
// - a last thread frees the record once every row is written, while the values are published.
// The job's thread drops the pieces and joins the reader (ComputeWhileReading), ValuesBehind joins its
// writer, Publish joins the freeing thread; a plug-in's crash waits for the reader's verdict (CrashHold).

#include "src/ExitCodes.h"
#include "src/JobThreads.h"
#include "src/PluginCall.h"
#include "src/RoomForBars.h"
#include "src/Stopwatch.h"
#include "src/ValueTable.h"
#include "src/ValuesBehind.h"
#include "src/WritingFailed.h"

#include <concurrency/HandOverQueue.h>
#include <reader/CsvReader.h>

#include "HostRecord.h"
#include "RecordRoom.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the reading thread hands to the computing one.
struct HandOver {
    explicit HandOver(std::size_t ahead) : Pieces(std::max<std::size_t>(1, ahead)) {}
    HandOverQueue<CsvPiece> Pieces;  // closed when the reading succeeded, dropped when it failed
    RoomForBars Room;
    // A crash of the plug-in waits until the reading has said its part, as if it had come after.
    CrashHold Hold;
    // Written by the reading thread before it ends; read once it is joined.
    bool ReadOk = false;
    CsvReadResult Result;  // the bars not handed on, the times of all of them, the layout
    double ReadSeconds = 0.0;
};

// Reads input, handing pieces on, then says what the reading has to say (as the job that reads first
// says it), and lets a crash go on, or end as a bad input.
void ReadAndHandOn(const Job& job, InputFile& input, HandOver& hand, const Stopwatch& since,
                   Reporter& reporter) {
    CsvReadOptions csv = job.Csv;
    csv.Threads = ReadingThreads(job.Threads);
    csv.ParallelFromBytes = 0;
    csv.PieceBytes = job.Overlap.PieceBytes;
    std::size_t handed = 0;  // bars handed on: where the next piece goes in the record
    const CsvHandOn handOn = [&](CsvPiece piece) {
        // A crashed plug-in takes no more pieces and cannot say so (Push looks at Crashed).
        if (hand.Hold.Crashed || hand.Pieces.Dropped()) {
            return;
        }
        // On this thread, not on the one that appends the bars there (the reader hands pieces on one
        // at a time, so they stay in order).
        hand.Room.Prefault(handed, piece.Bars.size());
        handed += piece.Bars.size();
        hand.Pieces.Push(std::move(piece), &hand.Hold.Crashed);
    };
    CsvReadResult result;
    std::optional<std::string> failure;
    try {
        result = ReadCsvBarsAt(
            [&input](std::uint64_t offset, std::span<char> buffer) { return input.ReadAt(offset, buffer); },
            input.SizeHint(), csv, handOn);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    const bool ok = !failure && !result.Error;
    if (failure) {
        reporter.Say(*failure);
    } else if (result.Error) {
        // The path as the user gave it, so that the message names the very file.
        reporter.Say(FormatCsvError(job.Name, *result.Error));
    } else {
        reporter.ReadWhole(job.Name, result.Data);
    }
    hand.Result = std::move(result);
    hand.ReadOk = ok;
    hand.ReadSeconds = since.Seconds();
    if (ok) {
        hand.Pieces.Close();
    } else {
        hand.Pieces.Drop();  // nothing more is computed
    }
    hand.Hold.Verdict = ok ? CrashHold::GoOn : ExitBadInput;
}

// The bars a file of size bytes holds, from the rows of a first piece, with a margin: room reserved
// for them costs address space alone until it is written.
std::size_t EstimatedBars(std::uint64_t size, const CsvPiece& first) {
    if (first.Bytes == 0 || first.Bars.empty()) {
        return 0;
    }
    const double bars =
        static_cast<double>(size) * static_cast<double>(first.Bars.size()) / static_cast<double>(first.Bytes);
    // A host counts bars in 32 bits.
    return static_cast<std::size_t>(std::min(bars * 1.125 + 1024.0, 2147483647.0));
}

// Room for bars bars where it can be had; a system short of address space (32 bits) leaves the
// containers to grow as they go.
void TryReserve(CQWBaseData& record, std::size_t bars) {
    try {
        ReserveFor(record, bars);
    } catch (const std::exception&) {
    }
}

// One overlapped job, from opening its values file to publishing it.
class OverlappedRun {
public:
    OverlappedRun(const Job& job, InputFile& input, const CPluginModule& plugin, Reporter& reporter)
        : job_(job), input_(input), plugin_(plugin), reporter_(reporter), hand_(job.Overlap.PiecesAhead) {}

    int Run() {
        OpenValuesEarly();
        try {
            record_ = MakeRecord({}, job_.Name);
        } catch (const std::bad_alloc&) {
            reporter_.Say(job_.Name + ": out of memory for the record");
            return ExitPlugin;
        }
        bool computed = ComputeWhileReading();
        times_.Read = hand_.ReadSeconds;
        if (!hand_.ReadOk) {
            return ExitBadInput;  // said by the reading; nothing of the values is left
        }
        computed = computed && ComputeTheRest();
        if (!computed) {
            reporter_.Write(said_.Take());
            return ExitPlugin;
        }
        times_.Compute = computeSeconds_;
        const Stopwatch afterCompute;
        WarnIfNothingPlotted(plugin_, *record_, job_.Name, reporter_);
        if (behind_ && (behind_->Abandoned() || !behind_->StillAsWritten(*record_))) {
            // The plots changed after rows were written (a plot started late, or earlier bars plotted
            // again): the table is written whole, as for a small input.
            behind_.reset();
            early_.reset();
        }
        DropSeries(*record_);
        const std::size_t barCount = PrimaryBars(*record_).size();
        if (const int exit = Publish(barCount); exit != ExitOk) {
            return exit;
        }
        times_.Write = afterCompute.Seconds();
        times_.Wall = wall_.Seconds();
        if (job_.Timings) {
            reporter_.Write(FormatTimings(job_.Name, barCount, times_));
        }
        return ExitOk;
    }

private:
    // Rows are written as they are computed only into a file that nobody sees before the commit (a
    // failure later must publish nothing); any other output is opened and written once all is
    // computed, as by the job that does one after the other.
    void OpenValuesEarly() {
        if (!job_.ValuesPath) {
            return;
        }
        try {
            early_.emplace(*job_.ValuesPath, OutputMode::Replacement);
            if (!early_->AllOrNothing()) {
                early_.reset();
            }
        } catch (const std::exception&) {
            early_.reset();
        }
    }

    // Computes the pieces the reading hands on, as they come; false when the plug-in failed. Returns
    // once the reading has ended, however the computing ended.
    bool ComputeWhileReading() {
        const std::jthread reader([this] { ReadAndHandOn(job_, input_, hand_, wall_, reporter_); });
        // Before the reader is joined: the reading takes no more pieces, and ends.
        struct DropPieces {
            HandOverQueue<CsvPiece>& Pieces;
            ~DropPieces() { Pieces.Drop(); }
        } const drop{hand_.Pieces};
        std::size_t estimate = 0;
        while (std::optional<CsvPiece> piece = hand_.Pieces.Pop()) {
            if (estimate == 0) {
                estimate = EstimatedBars(input_.SizeHint(), *piece);
                TryReserve(*record_, estimate);
                ShowRoom();
                if (early_) {
                    behind_.emplace(piece->Layout, *early_, WritingThreads(job_.Threads));
                }
            }
            const bool firstPiece = PrimaryBars(*record_).empty();
            if (!Compute(std::move(piece->Bars))) {
                return false;
            }
            if (firstPiece) {
                // The plug-in's series and plots exist now: room for every bar, so that none moves.
                TryReserve(*record_, std::max(estimate, PrimaryBars(*record_).size()));
            }
            if (behind_) {
                behind_->Computed(*record_, PrimaryBars(*record_).size(),
                                  std::make_shared<const TimeColumn>(std::move(piece->Times)), first_);
            }
        }
        return true;
    }

    // The bars the reader did not hand on: those of an input that must be read whole first, or of the
    // rest of one whose pieces could not all be read apart. False when the plug-in failed.
    bool ComputeTheRest() {
        CsvBars& data = hand_.Result.Data;
        if (data.Bars.empty()) {
            return true;
        }
        if (!behind_ && early_) {
            behind_.emplace(data.Layout, *early_, job_.Threads - 1);
        }
        if (!Compute(std::move(data.Bars))) {
            return false;
        }
        if (behind_) {
            // The times of every bar, from the first.
            behind_->Computed(
                *record_, PrimaryBars(*record_).size(),
                std::shared_ptr<const TimeColumn>(std::shared_ptr<const TimeColumn>{}, &data.Times), 0);
        }
        return true;
    }

    // Appends bars to the record (taking the vector when the record has none) and computes them;
    // false when the plug-in failed (kept in said_). The rows being written behind are written before
    // anything moves.
    bool Compute(std::vector<BarRecord>&& bars) {
        std::vector<BarRecord>& all = PrimaryBars(*record_);
        first_ = all.size();
        const std::size_t end = first_ + bars.size();
        if (all.capacity() == 0) {
            // The bars of an input read whole first: taken as they are, as the job that reads first
            // takes them (nothing is written behind before they are computed).
            all = std::move(bars);
        } else {
            if (!HasRoomFor(*record_, end)) {
                if (behind_) {
                    behind_->Drain();
                }
                TryReserve(*record_, end + end / 4 + 1024);
                ShowRoom();
            }
            all.insert(all.end(), bars.begin(), bars.end());
        }
        std::vector<BarRecord>().swap(bars);  // its memory now
        const Stopwatch watch;
        const bool ok = CallPlugin(plugin_, *record_, static_cast<std::int32_t>(first_), job_.Name,
                                   "; nothing was written", said_, &hand_.Hold);
        computeSeconds_ += watch.Seconds();
        return ok;
    }

    void ShowRoom() { hand_.Room.Show(PrimaryBars(*record_)); }

    // Writes the values (those not yet written behind) and publishes them; the record goes to a thread
    // of its own once every row is written (freeing its hundreds of megabytes takes as long as a sync
    // or a rename may).
    int Publish(std::size_t barCount) {
        std::jthread release;
        try {
            std::optional<OutputFile> opened;
            if (!early_) {
                opened.emplace(job_.ValuesPath.value_or("-"));
            }
            OutputFile& values = early_ ? *early_ : *opened;
            if (!values.Note().empty()) {
                reporter_.Say(values.Note());
            }
            if (behind_) {
                behind_->Finish();
            } else {
                const CsvBars& data = hand_.Result.Data;
                FormatValueTable(data.Layout, data.Times, PrimaryBars(*record_), record_->Plots,
                                 RowSplit{.Threads = job_.Threads},
                                 [&values](std::string_view piece) { values.Write(piece); });
            }
            release = std::jthread([written = std::move(record_)]() mutable { written.reset(); });
            std::vector<OutputFile*> outputs{&values};
            CommitTogether(outputs);
            if (!job_.Quiet && !values.IsStream()) {
                reporter_.WroteValues(barCount, values.Path());
            }
        } catch (...) {
            return WritingFailed(job_, reporter_);
        }
        return ExitOk;
    }

    const Job& job_;
    InputFile& input_;
    const CPluginModule& plugin_;
    Reporter& reporter_;
    const Stopwatch wall_;
    StageTimes times_{.Overlapped = true};
    // In this order, so that they go in the reverse one: the writer behind (which writes into early_
    // from the record's bars) is joined before the record and the file go.
    std::optional<OutputFile> early_;
    std::unique_ptr<CQWBaseData> record_;
    HandOver hand_;
    std::optional<ValuesBehind> behind_;
    std::size_t first_ = 0;  // the first bar of the last Execute call
    double computeSeconds_ = 0.0;
    Reporter said_{true};  // the plug-in's failure, said after the reading's messages
};

}  // namespace

std::unique_ptr<InputFile> OverlappedInput(const Job& job) {
    if (job.Threads <= 1 || job.ChartPath) {
        return nullptr;
    }
    try {
        auto input = std::make_unique<InputFile>(job.Input);
        if (input->IsRegularFile() && input->SizeHint() >= job.Overlap.FromBytes) {
            return input;
        }
    } catch (const std::exception&) {
        // Said where the input is read as a whole.
    }
    return nullptr;
}

int RunOverlappedJob(const Job& job, InputFile& input, const CPluginModule& plugin, Reporter& reporter) {
    OverlappedRun run(job, input, plugin, reporter);
    return run.Run();
}
