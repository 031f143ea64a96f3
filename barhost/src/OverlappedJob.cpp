#include "src/OverlappedJob.h"

#include "platform/Prefault.h"
#include "src/BatchJob.h"
#include "src/ExitCodes.h"
#include "src/PluginCall.h"
#include "src/Record.h"
#include "src/Stopwatch.h"
#include "src/ValueTable.h"
#include "src/ValuesBehind.h"

#include <reader/CsvReader.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

// Of a job's threads, those that read (besides the one that computes): enough to keep ahead of the
// plug-in, few enough that the computing thread keeps a processor of its own; and those that format
// the values written behind, enough to keep up with it.
unsigned ReadingThreads(unsigned threads) { return std::clamp(threads * 3 / 8, 2u, 4u); }
unsigned WritingThreads(unsigned threads) {
    return std::clamp(threads - 1 - std::min(threads - 1, ReadingThreads(threads)), 1u, 4u);
}

// What the reading thread hands to the computing one.
struct HandOver {
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<CsvPiece> Pieces;
    bool Ended = false;     // the reading has ended, and said what it had to say
    bool Dropping = false;  // nothing more is computed: pieces are dropped
    bool ReadOk = false;
    CsvReadResult Result;  // the bars not handed on, the times of all of them, the layout
    double ReadSeconds = 0.0;
    // The record's room for bars, which the reading backs with memory ahead of the bars it hands on.
    BarRecord* Room = nullptr;
    std::size_t RoomBars = 0;
    std::size_t Handed = 0;
    // A crash of the plug-in waits until the reading has said its part, as if it had come after.
    CrashHold Hold;
};

// Reads input, handing pieces on (at most ahead of them waiting), then says what the reading has to
// say (as the job that reads first says it), and lets a crash go on, or end as a bad input.
void ReadAndHandOn(const Job& job, InputFile& input, HandOver& hand, const Stopwatch& since,
                   Reporter& reporter) {
    CsvReadOptions csv = job.Csv;
    csv.Threads = ReadingThreads(job.Threads);
    csv.ParallelFromBytes = 0;
    csv.PieceBytes = job.Overlap.PieceBytes;
    const std::size_t ahead = std::max<std::size_t>(1, job.Overlap.PiecesAhead);
    const CsvHandOn handOn = [&](CsvPiece piece) {
        std::unique_lock lock(hand.Lock);
        // A crashed plug-in takes no more pieces, and cannot say so: looked at now and then.
        while (hand.Pieces.size() >= ahead && !hand.Dropping && !hand.Hold.Crashed) {
            hand.Changed.wait_for(lock, std::chrono::milliseconds(10));
        }
        if (hand.Dropping || hand.Hold.Crashed) {
            return;
        }
        const std::size_t at = hand.Handed;
        hand.Handed += piece.Bars.size();
        if (hand.Handed <= hand.RoomBars) {
            // On this thread, not on the one that appends the bars there, and with the lock let go
            // (the reader hands pieces on one at a time, so they stay in order).
            BarRecord* const room = hand.Room + at;
            lock.unlock();
            PrefaultForWriting(room, piece.Bars.size() * sizeof(BarRecord));
            lock.lock();
        }
        hand.Pieces.push_back(std::move(piece));
        hand.Changed.notify_all();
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
    {
        const std::lock_guard lock(hand.Lock);
        hand.Result = std::move(result);
        hand.ReadOk = ok;
        hand.Ended = true;
        hand.ReadSeconds = since.Seconds();
    }
    hand.Hold.Verdict = ok ? CrashHold::GoOn : ExitBadInput;
    hand.Changed.notify_all();
}

// While it lives, the reading may hand pieces on; then it drops them (the reading ends, and is waited
// for, however the computing ended).
class StopHandingOn {
public:
    explicit StopHandingOn(HandOver& hand) : hand_(hand) {}
    ~StopHandingOn() {
        {
            const std::lock_guard lock(hand_.Lock);
            hand_.Dropping = true;
            hand_.Pieces.clear();
        }
        hand_.Changed.notify_all();
    }
    StopHandingOn(const StopHandingOn&) = delete;
    StopHandingOn& operator=(const StopHandingOn&) = delete;

private:
    HandOver& hand_;
};

// The next piece, or nothing once the reading has ended (or failed) and every piece is taken.
std::optional<CsvPiece> NextPiece(HandOver& hand) {
    std::unique_lock lock(hand.Lock);
    hand.Changed.wait(lock, [&] { return !hand.Pieces.empty() || hand.Ended; });
    if (hand.Pieces.empty() || (hand.Ended && !hand.ReadOk)) {
        return std::nullopt;
    }
    CsvPiece piece = std::move(hand.Pieces.front());
    hand.Pieces.pop_front();
    hand.Changed.notify_all();
    return piece;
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

// Computes the bars of the record from first on, with room for them first; the rows being written
// behind are written before anything moves.
class Computation {
public:
    Computation(const Job& job, const CPluginModule& plugin, CQWBaseData& record, HandOver& hand)
        : job_(job), plugin_(plugin), record_(record), hand_(hand) {}

    // Appends bars to the record (taking the vector when the record has none) and computes them;
    // false when the plug-in failed (kept in Said()).
    bool Compute(std::vector<BarRecord>&& bars, ValuesBehind* behind) {
        std::vector<BarRecord>& all = PrimaryBars(record_);
        first_ = all.size();
        const std::size_t end = first_ + bars.size();
        if (all.capacity() == 0) {
            // The bars of an input read whole first: taken as they are, as the job that reads first
            // takes them (nothing is written behind before they are computed).
            all = std::move(bars);
        } else {
            if (!HasRoomFor(record_, end)) {
                if (behind != nullptr) {
                    behind->Drain();
                }
                TryReserve(record_, end + end / 4 + 1024);
                ShowRoom();
            }
            all.insert(all.end(), bars.begin(), bars.end());
        }
        std::vector<BarRecord>().swap(bars);  // its memory now
        const Stopwatch watch;
        const bool ok = CallPlugin(plugin_, record_, static_cast<std::int32_t>(first_), job_.Name,
                                   "; nothing was written", said_, &hand_.Hold);
        seconds_ += watch.Seconds();
        return ok;
    }

    // Tells the reading where the record's room for bars is now.
    void ShowRoom() {
        std::vector<BarRecord>& room = PrimaryBars(record_);
        const std::lock_guard lock(hand_.Lock);
        hand_.Room = room.data();
        hand_.RoomBars = room.capacity();
    }

    std::size_t First() const { return first_; }
    double Seconds() const { return seconds_; }
    Reporter& Said() { return said_; }

private:
    const Job& job_;
    const CPluginModule& plugin_;
    CQWBaseData& record_;
    HandOver& hand_;
    std::size_t first_ = 0;
    double seconds_ = 0.0;
    Reporter said_{true};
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
    const unsigned writers = WritingThreads(job.Threads);
    const Stopwatch wall;
    StageTimes times;
    times.Overlapped = true;

    // Rows are written as they are computed only into a file that nobody sees before the commit (a
    // failure later must publish nothing); any other output is opened and written once all is
    // computed, as by the job that does one after the other.
    std::optional<OutputFile> early;
    if (job.ValuesPath) {
        try {
            early.emplace(*job.ValuesPath, OutputMode::Replacement);
            if (!early->AllOrNothing()) {
                early.reset();
            }
        } catch (const std::exception&) {
            early.reset();
        }
    }

    std::unique_ptr<CQWBaseData> record;
    try {
        record = MakeRecord({}, job.Name);
    } catch (const std::bad_alloc&) {
        reporter.Say(job.Name + ": out of memory for the record");
        return ExitPlugin;
    }
    HandOver hand;
    Computation computation(job, plugin, *record, hand);
    std::optional<ValuesBehind> behind;
    bool computed = true;
    {
        std::jthread reader([&] { ReadAndHandOn(job, input, hand, wall, reporter); });
        // However the computing ends, the reading takes no more pieces, and ends.
        const StopHandingOn stop(hand);
        std::size_t estimate = 0;
        while (std::optional<CsvPiece> piece = NextPiece(hand)) {
            if (estimate == 0) {
                estimate = EstimatedBars(input.SizeHint(), *piece);
                TryReserve(*record, estimate);
                computation.ShowRoom();
                if (early) {
                    behind.emplace(piece->Layout, *early, writers);
                }
            }
            const std::size_t piecesBefore = PrimaryBars(*record).size();
            if (!computation.Compute(std::move(piece->Bars), behind ? &*behind : nullptr)) {
                computed = false;
                break;
            }
            if (piecesBefore == 0) {
                // The plug-in's series and plots exist now: room for every bar, so that none moves.
                TryReserve(*record, std::max(estimate, PrimaryBars(*record).size()));
            }
            if (behind) {
                behind->Computed(*record, PrimaryBars(*record).size(),
                                 std::make_shared<const TimeColumn>(std::move(piece->Times)),
                                 computation.First());
            }
        }
    }
    times.Read = hand.ReadSeconds;
    if (!hand.ReadOk) {
        // Said by the reading; nothing of the values is left.
        return ExitBadInput;
    }
    CsvBars& data = hand.Result.Data;
    if (computed && !data.Bars.empty()) {
        // Bars the reader did not hand on: those of an input that must be read whole first, or of
        // the rest of one whose pieces could not all be read apart.
        if (!behind && early) {
            behind.emplace(data.Layout, *early, job.Threads - 1);
        }
        computed = computation.Compute(std::move(data.Bars), behind ? &*behind : nullptr);
        if (computed && behind) {
            // The times of every bar, from the first.
            behind->Computed(
                *record, PrimaryBars(*record).size(),
                std::shared_ptr<const TimeColumn>(std::shared_ptr<const TimeColumn>{}, &data.Times), 0);
        }
    }
    if (!computed) {
        reporter.Write(computation.Said().Take());
        return ExitPlugin;
    }
    times.Compute = computation.Seconds();
    const Stopwatch afterCompute;
    WarnIfNothingPlotted(plugin, *record, job.Name, reporter);
    if (behind && (behind->Abandoned() || !behind->StillAsWritten(*record))) {
        // The plots changed after rows were written (a plot started late, or earlier bars plotted
        // again): the table is written whole, as for a small input.
        behind.reset();
        early.reset();
    }
    DropSeries(*record);
    const std::vector<BarRecord>& bars = PrimaryBars(*record);
    const std::size_t barCount = bars.size();
    // Once every row is written, the record goes on a thread of its own while the values are
    // published (freeing its hundreds of megabytes takes as long as a sync or a rename may).
    std::jthread release;
    try {
        std::optional<OutputFile> opened;
        if (!early) {
            opened.emplace(job.ValuesPath.value_or("-"));
        }
        OutputFile& values = early ? *early : *opened;
        if (!values.Note().empty()) {
            reporter.Say(values.Note());
        }
        if (behind) {
            behind->Finish();
        } else {
            FormatValueTable(data.Layout, data.Times, bars, record->Plots, RowSplit{.Threads = job.Threads},
                             [&values](std::string_view piece) { values.Write(piece); });
        }
        release = std::jthread([written = std::move(record)]() mutable { written.reset(); });
        std::vector<OutputFile*> outputs{&values};
        CommitTogether(outputs);
        if (!job.Quiet && !values.IsStream()) {
            reporter.WroteValues(barCount, values.Path());
        }
    } catch (...) {
        return WritingFailed(job, reporter);
    }
    if (release.joinable()) {
        release.join();
    }
    times.Write = afterCompute.Seconds();
    times.Wall = wall.Seconds();
    if (job.Timings) {
        reporter.Write(FormatTimings(job.Name, barCount, times));
    }
    return ExitOk;
}
