#include "src/ReadAhead.h"

#include "src/Stopwatch.h"

#include <exception>
#include <string_view>

namespace {

// How often a thread waiting for input looks whether it is to stop.
constexpr int StopPollMs = 50;
// As large as a pipe hands over at once, when widened.
constexpr std::size_t PieceBytes = std::size_t{1} << 20;

}  // namespace

ReadAhead::ReadAhead(FollowedInput& input, CsvBarStream& stream, std::shared_mutex& streamMutex,
                     const StopSignals& signals, std::size_t piecesAhead)
    : input_(input), stream_(stream), streamMutex_(streamMutex), signals_(signals), pieces_(piecesAhead),
      thread_([this] { Read(); }) {}

ReadAhead::~ReadAhead() { Stop(); }

void ReadAhead::Stop() {
    pieces_.Drop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ReadAhead::End(const std::function<void(Taken&)>& why) {
    why(end_);
    pieces_.Close();
}

void ReadAhead::Read() {
    try {
        std::vector<char> buffer(PieceBytes);
        while (ReadPiece(buffer)) {
        }
    } catch (const std::exception& error) {
        End([&](Taken& end) { end.ReadError = error.what(); });
    }
}

// Reads and parses one piece of input; false once reading is over.
bool ReadAhead::ReadPiece(std::vector<char>& buffer) {
    // Room first: the piece is handed on while the stream is held, which the caller takes too.
    if (!pieces_.WaitForRoom()) {
        return false;
    }
    if (const int signal = signals_.Wait(input_.Native(), StopPollMs); signal != 0) {
        End([&](Taken& end) { end.Signal = signal; });
        return false;
    }
    if (!InputWaiting(input_.Native())) {
        return true;  // looked again after a look whether to stop
    }
    const std::size_t got = input_.ReadSome(buffer);
    if (got == 0) {
        End([](Taken& end) { end.Ended = true; });
        return false;
    }
    Piece piece;
    piece.Idle = !InputWaiting(input_.Native());
    // The bars go to the caller with the stream still as it was after them, so that what the stream
    // says about its lines is said before the bars of later pieces are computed.
    const std::unique_lock streamLock(streamMutex_);
    Stopwatch watch;
    const bool fed = stream_.Feed(std::string_view(buffer.data(), got), piece.Bars);
    feedSeconds_ += watch.Lap();
    if (!piece.Bars.empty()) {
        pieces_.Push(std::move(piece));
    }
    if (!fed) {
        End([](Taken& end) { end.FeedFailed = true; });
    }
    return fed;
}

ReadAhead::Taken ReadAhead::Take(std::vector<BarRecord>& bars, const std::function<void()>& report) {
    std::optional<Piece> piece = pieces_.Pop();
    // The thread only hands pieces on while it holds the stream: with it held, the pieces waiting are
    // every bar the stream has parsed.
    const std::shared_lock streamLock(streamMutex_);
    Taken taken;
    for (; piece; piece = pieces_.TryPop()) {
        if (bars.empty()) {
            bars.swap(piece->Bars);
        } else {
            bars.insert(bars.end(), piece->Bars.begin(), piece->Bars.end());
        }
        taken.Idle = piece->Idle;
    }
    if (pieces_.Over()) {
        const bool idle = taken.Idle;
        taken = end_;
        taken.Idle = idle;
    }
    report();
    return taken;
}
