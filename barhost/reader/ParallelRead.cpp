#include "reader/ParallelRead.h"

#include <concurrency/ForEachIndex.h>

#include "PageFaults.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

namespace {

constexpr std::uint64_t ToTheEnd = std::numeric_limits<std::uint64_t>::max();

// Offset just past the first LF at or after at, or nothing when there is none before size.
std::optional<std::uint64_t> AfterLineEnd(const CsvSourceAt& read, std::uint64_t at, std::uint64_t size) {
    char window[4096];
    while (at < size) {
        const std::size_t got = read(
            at, std::span<char>(window,
                                static_cast<std::size_t>(std::min<std::uint64_t>(sizeof window, size - at))));
        if (got == 0) {
            return std::nullopt;
        }
        if (const void* lf = std::memchr(window, '\n', got)) {
            const std::uint64_t cut =
                at + static_cast<std::uint64_t>(static_cast<const char*>(lf) - window) + 1;
            return cut < size ? std::optional<std::uint64_t>(cut) : std::nullopt;
        }
        at += got;
    }
    return std::nullopt;
}

// Piece i runs from cuts[i] to cuts[i + 1]; the last one to the end of the input, however far.
std::vector<std::uint64_t> CutAtLineEnds(const CsvSourceAt& read, std::uint64_t from, std::uint64_t size,
                                         std::uint64_t pieceBytes) {
    std::vector<std::uint64_t> cuts{from};
    while (size - cuts.back() > pieceBytes) {
        const std::optional<std::uint64_t> cut = AfterLineEnd(read, cuts.back() + pieceBytes, size);
        if (!cut) {
            break;
        }
        cuts.push_back(*cut);
    }
    cuts.push_back(ToTheEnd);
    return cuts;
}

struct Piece {
    std::unique_ptr<BarDecoder> Decoder;
    std::size_t Lines = 0;  // line ends in the piece (plus one for the last): a bound on its bars
    std::size_t First = 0;  // index in the bars of the window its bars are written to
};

// A thread's buffer: small enough to stay in cache while it is read.
constexpr std::size_t BufferBytes = std::size_t{1} << 20;

// Runs task(i, buffer) for every piece on as many threads as buffers holds BufferBytes, each with a
// buffer of its own; the first piece whose task returns false stops them all. False then; failures
// are thrown on.
bool ForEachPiece(std::size_t pieces, std::span<char> buffers,
                  const std::function<bool(std::size_t, std::span<char>)>& task) {
    std::atomic<bool> givenUp{false};
    ForEachIndex(pieces, static_cast<unsigned>(buffers.size() / BufferBytes),
                 [&](std::size_t i, unsigned worker) {
                     if (!givenUp && !task(i, buffers.subspan(worker * BufferBytes, BufferBytes))) {
                         givenUp = true;
                     }
                 });
    return !givenUp;
}

// Calls take(text) on the bytes from begin to end (or to the end of the input) as they are read;
// false when take returned false. Whether it read to end is in reachedEnd.
bool ReadRange(const CsvSourceAt& read, std::uint64_t begin, std::uint64_t end, std::span<char> buffer,
               bool& reachedEnd, const std::function<bool(std::string_view)>& take) {
    std::uint64_t at = begin;
    while (at < end) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), end - at));
        const std::size_t got = read(at, std::span<char>(buffer.data(), want));
        if (got == 0) {
            break;
        }
        if (!take(std::string_view(buffer.data(), got))) {
            return false;
        }
        at += got;
    }
    reachedEnd = at == end;
    return true;
}

// Every bar ends with a line end but the last of the input: the piece's line ends bound its bars.
// Counted as LFs, or CRs where there are more (lines ended by a lone CR); a piece whose lines end
// both ways may hold more bars than that, overfills its window and is read again in one go.
bool CountLines(Piece& piece, const CsvSourceAt& read, std::uint64_t begin, std::uint64_t end,
                std::span<char> buffer) {
    const bool last = end == ToTheEnd;
    bool reachedEnd = false;
    std::size_t feeds = 0;
    std::size_t returns = 0;
    ReadRange(read, begin, end, buffer, reachedEnd, [&](std::string_view text) {
        // In runs short enough for counters of a byte, which the compiler keeps in vector registers.
        for (std::size_t at = 0; at < text.size(); at += 255) {
            const std::size_t stop = std::min(text.size(), at + 255);
            unsigned char lf = 0;
            unsigned char cr = 0;
            for (std::size_t i = at; i < stop; ++i) {
                lf = static_cast<unsigned char>(lf + (text[i] == '\n' ? 1 : 0));
                cr = static_cast<unsigned char>(cr + (text[i] == '\r' ? 1 : 0));
            }
            feeds += lf;
            returns += cr;
        }
        return true;
    });
    piece.Lines = std::max(feeds, returns) + (last ? 1 : 0);
    return last || reachedEnd;
}

bool ReadPiece(Piece& piece, BarSink& bars, const CsvSourceAt& read, std::uint64_t begin, std::uint64_t end,
               std::span<char> buffer) {
    const bool last = end == ToTheEnd;
    bool reachedEnd = false;
    if (!ReadRange(read, begin, end, buffer, reachedEnd,
                   [&](std::string_view text) { return piece.Decoder->FeedPiece(text, bars); })) {
        return false;
    }
    // A piece that is not the last must have been read to its cut (the file may have shrunk).
    return (last || reachedEnd) && piece.Decoder->EndPiece(last, bars);
}

// Takes piece, read apart, into start after what start has taken, whose last bar is lastBar (null
// when there is none); firstBar is the piece's first bar, if it has one. line: where it begins.
bool TakeInOrder(BarDecoder& start, Piece& piece, std::size_t& line, const BarRecord* lastBar,
                 const BarRecord* firstBar) {
    if (start.Layout().HasTime && lastBar != nullptr && firstBar != nullptr &&
        firstBar->Time <= lastBar->Time) {
        return false;
    }
    if (!start.TakePiece(*piece.Decoder, line)) {
        return false;
    }
    line += piece.Decoder->Line() - 1;
    return true;
}

// Pieces read each into a vector of its own and handed on as soon as they can be taken in order.
bool HandOnPieces(BarDecoder& start, std::vector<Piece>& pieces, const std::vector<std::uint64_t>& cuts,
                  const CsvSourceAt& read, std::uint64_t size, std::span<char> buffers, double barsPerByte,
                  const CsvHandOn& handOn, std::size_t& handed, BarRecord lastBar) {
    // The bytes of piece i (the last: as far as the input was when opened).
    const auto bytesOf = [&](std::size_t i) {
        return std::min(cuts[i + 1], std::max(size, cuts[i])) - cuts[i];
    };
    struct Read {
        std::vector<BarRecord> Bars;
        bool Done = false;
    };
    std::vector<Read> reads(pieces.size());
    std::mutex takeLock;
    std::size_t next = 0;  // the first piece not taken
    std::size_t line = start.Line();
    bool failed = false;
    return ForEachPiece(pieces.size(), buffers, [&](std::size_t i, std::span<char> buffer) {
        reads[i].Bars.reserve(
            static_cast<std::size_t>(static_cast<double>(bytesOf(i)) * barsPerByte * 1.125) + 16);
        BarSink sink(reads[i].Bars);
        if (!ReadPiece(pieces[i], sink, read, cuts[i], cuts[i + 1], buffer)) {
            return false;
        }
        const std::lock_guard lock(takeLock);
        reads[i].Done = true;
        for (; next < pieces.size() && reads[next].Done && !failed; ++next) {
            Piece& piece = pieces[next];
            std::vector<BarRecord>& bars = reads[next].Bars;
            if (!TakeInOrder(start, piece, line, &lastBar, bars.empty() ? nullptr : &bars.front())) {
                failed = true;
                return false;
            }
            CsvPiece taken{std::move(bars), std::move(piece.Decoder->Times()), bytesOf(next), start.Layout()};
            piece.Decoder.reset();
            if (!taken.Bars.empty()) {
                lastBar = taken.Bars.back();
                handed += taken.Bars.size();
                handOn(std::move(taken));
            }
        }
        return !failed;
    });
}

// The input from offset from cut at line ends into pieces, each with a decoder that starts where
// start stopped; nothing when start cannot start one.
struct PiecePlan {
    std::vector<std::uint64_t> Cuts;  // piece i runs from Cuts[i] to Cuts[i + 1]
    std::vector<Piece> Pieces;
};

std::optional<PiecePlan> PlanPieces(const BarDecoder& start, const CsvSourceAt& read, std::uint64_t from,
                                    std::uint64_t size, const CsvReadOptions& options) {
    // A few pieces a thread, so that a thread held up by the machine's other work delays the end
    // by a small piece only.
    constexpr std::uint64_t PiecesPerThread = 4;
    const unsigned threads = std::max(1u, options.Threads);
    const std::uint64_t pieceBytes =
        options.PieceBytes != 0
            ? options.PieceBytes
            : std::max<std::uint64_t>(1, (size - std::min(size, from)) / (threads * PiecesPerThread));
    if (from >= size) {
        return std::nullopt;
    }
    PiecePlan plan;
    plan.Cuts = CutAtLineEnds(read, from, size, pieceBytes);
    plan.Pieces.resize(plan.Cuts.size() - 1);
    for (Piece& piece : plan.Pieces) {
        piece.Decoder = start.StartPiece();
        if (!piece.Decoder) {
            return std::nullopt;
        }
    }
    return plan;
}

// The bars read in place: each piece into a window of the final vector as large as its lines, so
// that no bar is copied from piece to piece and the bars are held once.
bool ReadIntoWindows(PiecePlan& plan, std::vector<BarRecord>& bars, const CsvSourceAt& read,
                     std::span<char> buffers) {
    std::vector<Piece>& pieces = plan.Pieces;
    const std::vector<std::uint64_t>& cuts = plan.Cuts;
    if (!ForEachPiece(pieces.size(), buffers, [&](std::size_t i, std::span<char> buffer) {
            return CountLines(pieces[i], read, cuts[i], cuts[i + 1], buffer);
        })) {
        return false;
    }
    std::size_t windows = bars.size();
    for (Piece& piece : pieces) {
        piece.First = windows;
        windows += piece.Lines;
    }
    bars.reserve(windows);
    // The system backs a page of memory at its first write, which for hundreds of megabytes takes
    // longer on one thread than all the parsing on many: the page faults of the storage are taken by
    // every piece's thread at once, before resize sets it (raw storage of a trivial type).
    ForEachPiece(pieces.size(), buffers, [&](std::size_t i, std::span<char>) {
        TakePageFaults(bars.data() + pieces[i].First, pieces[i].Lines * sizeof(BarRecord), PageUse::Unused);
        return true;
    });
    bars.resize(windows);
    return ForEachPiece(pieces.size(), buffers, [&](std::size_t i, std::span<char> buffer) {
        Piece& piece = pieces[i];
        BarSink window(std::span<BarRecord>(bars).subspan(piece.First, piece.Lines));
        return ReadPiece(piece, window, read, cuts[i], cuts[i + 1], buffer);
    });
}

// Each piece began between records if the one before it ended between records, which its decoder
// checked. The pieces were read apart; what crosses a cut is checked here. Windows that lines
// without a bar left part empty close up.
bool TakeWindows(BarDecoder& start, std::vector<Piece>& pieces, std::vector<BarRecord>& bars) {
    std::size_t line = start.Line();
    std::size_t used = pieces.front().First;
    for (Piece& piece : pieces) {
        const std::size_t count = piece.Decoder->PieceBarCount();
        if (!TakeInOrder(start, piece, line, used > 0 ? &bars[used - 1] : nullptr,
                         count > 0 ? &bars[piece.First] : nullptr)) {
            return false;
        }
        if (piece.First != used) {
            std::copy_n(bars.begin() + static_cast<std::ptrdiff_t>(piece.First), count,
                        bars.begin() + static_cast<std::ptrdiff_t>(used));
        }
        used += count;
        piece.Decoder.reset();
    }
    bars.resize(used);
    return true;
}

}  // namespace

bool ReadPieces(BarDecoder& start, std::vector<BarRecord>& bars, const CsvSourceAt& read, std::uint64_t from,
                std::uint64_t size, const CsvReadOptions& options, const CsvHandOn* handOn,
                std::size_t& handed) {
    std::optional<PiecePlan> plan = PlanPieces(start, read, from, size, options);
    if (!plan) {
        return false;
    }
    // The threads' buffers, one allocation for all of them and both passes, which goes back to the
    // system when freed (buffers of each thread would stay in that thread's pool of the allocator).
    std::vector<char> buffers(std::min<std::size_t>(std::max(1u, options.Threads), plan->Pieces.size()) *
                              BufferBytes);
    if (handOn == nullptr) {
        return ReadIntoWindows(*plan, bars, read, buffers) && TakeWindows(start, plan->Pieces, bars);
    }
    // The first bars go on at once; the last of them is the one the first piece follows.
    const BarRecord lastBar = bars.back();
    const double barsPerByte = static_cast<double>(bars.size()) / static_cast<double>(from);
    handed += bars.size();
    (*handOn)(CsvPiece{std::move(bars), start.Times(), from, start.Layout()});
    bars.clear();
    return HandOnPieces(start, plan->Pieces, plan->Cuts, read, size, buffers, barsPerByte, *handOn, handed,
                        lastBar);
}
