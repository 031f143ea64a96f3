#include "ParallelRead.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr std::uint64_t ToTheEnd = std::numeric_limits<std::uint64_t>::max();

// Offset just past the first LF at or after at, or nothing when there is none before size.
std::optional<std::uint64_t> AfterLineEnd(const CsvSourceAt& read, std::uint64_t at, std::uint64_t size) {
    char window[4096];
    while (at < size) {
        const std::size_t got = read(at, std::span<char>(window, static_cast<std::size_t>(
                                                                   std::min<std::uint64_t>(sizeof window, size - at))));
        if (got == 0) {
            return std::nullopt;
        }
        if (const void* lf = std::memchr(window, '\n', got)) {
            const std::uint64_t cut = at + static_cast<std::uint64_t>(static_cast<const char*>(lf) - window) + 1;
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
    std::vector<BarRecord> Bars;
    bool Read = false;   // read to its end without an error, ending between records
};

// Bytes of a row of a daily file: a guess that spares most regrowth (as for the whole input).
constexpr std::uint64_t BytesPerBarGuess = 48;

void ReadPiece(Piece& piece, const CsvSourceAt& read, std::uint64_t begin, std::uint64_t end,
               const std::atomic<bool>& given_up) {
    const bool last = end == ToTheEnd;
    if (!last) {
        piece.Bars.reserve(static_cast<std::size_t>((end - begin) / BytesPerBarGuess));
    }
    std::vector<char> buffer(std::size_t{1} << 20);
    std::uint64_t at = begin;
    while (at < end && !given_up) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), end - at));
        const std::size_t got = read(at, std::span<char>(buffer.data(), want));
        if (got == 0) {
            break;
        }
        if (!piece.Decoder->FeedPiece(std::string_view(buffer.data(), got), piece.Bars)) {
            return;
        }
        at += got;
    }
    // A piece that is not the last must have been read to its cut (the file may have shrunk).
    piece.Read = (last || at == end) && !given_up && piece.Decoder->EndPiece(last, piece.Bars);
}

}  // namespace

bool ReadPieces(BarDecoder& start, std::vector<BarRecord>& bars, const CsvSourceAt& read, std::uint64_t from,
                std::uint64_t size, const CsvReadOptions& options) {
    const unsigned threads = std::max(1u, options.Threads);
    const std::uint64_t pieceBytes = options.PieceBytes != 0
                                         ? options.PieceBytes
                                         : std::max<std::uint64_t>(1, (size - std::min(size, from)) / threads);
    if (from >= size) {
        return false;
    }
    const std::vector<std::uint64_t> cuts = CutAtLineEnds(read, from, size, pieceBytes);
    std::vector<Piece> pieces(cuts.size() - 1);
    for (Piece& piece : pieces) {
        piece.Decoder = start.StartPiece();
        if (!piece.Decoder) {
            return false;
        }
    }

    // Each worker takes the next piece until none is left; the first failure stops them all.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> givenUp{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    {
        std::vector<std::jthread> workers;
        const auto count = static_cast<unsigned>(std::min<std::size_t>(threads, pieces.size()));
        workers.reserve(count);
        for (unsigned t = 0; t < count; ++t) {
            workers.emplace_back([&] {
                for (std::size_t i = next++; i < pieces.size() && !givenUp; i = next++) {
                    try {
                        ReadPiece(pieces[i], read, cuts[i], cuts[i + 1], givenUp);
                    } catch (...) {
                        const std::lock_guard lock(failureLock);
                        failure = failure ? failure : std::current_exception();
                    }
                    if (!pieces[i].Read) {
                        givenUp = true;
                    }
                }
            });
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    if (givenUp) {
        return false;
    }

    // Each piece began between records if the one before it ended between records, which its
    // decoder checked. The pieces were read apart; what crosses a cut is checked here.
    const bool timed = start.Layout().HasTime;
    std::size_t line = start.Line();
    for (Piece& piece : pieces) {
        if (timed && !piece.Bars.empty() && !bars.empty() && piece.Bars.front().Time <= bars.back().Time) {
            return false;
        }
        if (!start.TakePiece(*piece.Decoder, line)) {
            return false;
        }
        line += piece.Decoder->Line() - 1;
        bars.insert(bars.end(), piece.Bars.begin(), piece.Bars.end());
        // Freed as soon as copied: the bars are held about once, not twice.
        std::vector<BarRecord>().swap(piece.Bars);
        piece.Decoder.reset();
    }
    return true;
}
