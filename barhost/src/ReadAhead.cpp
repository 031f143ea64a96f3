#include "src/ReadAhead.h"

#include "src/Stopwatch.h"

#include <concurrency/ForEachIndex.h>

#include <algorithm>
#include <exception>
#include <mutex>

namespace {

// How often a thread waiting for input looks whether it is to stop.
constexpr int StopPollMs = 50;
// Texts read and waiting to be parsed, at most, besides the one being parsed; with that one and the
// one being read, the buffers kept to be used again.
constexpr std::size_t TextsAhead = 2;
// Bars' vectors kept to be used again, at most: about those of the blocks that may wait (a block's
// pieces and its rest each), so that a follow gone live holds little more than that.
constexpr std::size_t SpareVectors = 16;
// As large as a pipe hands over at once, when widened: the first text parsed, so that the header and
// the first bars are in early; and the text of a piece parsed apart.
constexpr std::size_t PieceBytes = std::size_t{1} << 20;
// The text parsed at once while more is waiting, in pieces on several threads where there are; as
// many bars as the record takes as a history caught up on (FollowCompute), which it makes room for.
constexpr std::size_t BlockBytes = std::size_t{4} << 20;
// A read of a pipe's whole capacity at least (64 KiB unless widened) comes from a writer that waits
// for room: more follows as soon as it has written, unless that was the end of what it had. A live
// feed's rows come one by one, far fewer bytes.
constexpr std::size_t BurstBytes = std::size_t{64} << 10;
constexpr int BurstPauseMs = 2;

// text cut after a line end into pieces of about pieceBytes; the last one ends where text ends.
std::vector<std::string_view> CutAtLineEnds(std::string_view text, std::size_t pieceBytes) {
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    while (text.size() - at > pieceBytes) {
        const std::size_t lf = text.find('\n', at + pieceBytes);
        if (lf == std::string_view::npos) {
            break;
        }
        pieces.push_back(text.substr(at, lf + 1 - at));
        at = lf + 1;
    }
    if (at < text.size()) {
        pieces.push_back(text.substr(at));
    }
    return pieces;
}

}  // namespace

ReadAhead::ReadAhead(FollowedInput& input, CsvBarStream& stream, std::shared_mutex& streamMutex,
                     const StopSignals& signals, std::size_t blocksAhead, unsigned readers)
    : input_(input), stream_(stream), streamMutex_(streamMutex), signals_(signals),
      readers_(std::max(1u, readers)), texts_(TextsAhead), blocks_(blocksAhead), spare_(SpareVectors),
      spareTexts_(TextsAhead + 2), parser_([this] { ParseTexts(); }), reader_([this] { Read(); }) {}

ReadAhead::~ReadAhead() { Stop(); }

void ReadAhead::Stop() {
    blocks_.Drop();
    texts_.Drop();
    for (std::thread* thread : {&reader_, &parser_}) {
        if (thread->joinable()) {
            thread->join();
        }
    }
}

void ReadAhead::End(const std::function<void(Taken&)>& why) {
    why(end_);
    blocks_.Close();
}

void ReadAhead::Read() {
    try {
        text_.resize(BlockBytes);
        while (ReadSome()) {
        }
    } catch (const std::exception& error) {
        const std::string why = error.what();
        texts_.Drain();
        if (!texts_.Dropped()) {
            End([&](Taken& end) { end.ReadError = why; });
        }
    }
    texts_.Close();  // the parsing thread ends
}

// Reads what the input has, and hands a block of it over once it is large enough or no more is
// waiting; false once reading is over. What was read is parsed before the reading ends, however it
// ends.
bool ReadAhead::ReadSome() {
    // Room first: a text that came alone is parsed here, and its bars handed on.
    if (!texts_.WaitForRoom() || blocks_.Dropped()) {
        return false;
    }
    if (const int signal = signals_.Wait(input_.Native(), StopPollMs); signal != 0) {
        return EndWith([&](Taken& end) { end.Signal = signal; });
    }
    if (!InputWaiting(input_.Native())) {
        return true;  // looked again after a look whether to stop
    }
    if (held_ == text_.size()) {
        text_.resize(text_.size() * 2);  // a line longer than a block
    }
    const std::size_t got = input_.ReadSome(std::span<char>(text_).subspan(held_));
    if (got == 0) {
        return EndWith([](Taken& end) { end.Ended = true; });
    }
    held_ += got;
    bool idle = !InputWaiting(input_.Native());
    if (idle && got >= BurstBytes) {
        if (const int signal = signals_.Wait(input_.Native(), BurstPauseMs); signal != 0) {
            return EndWith([&](Taken& end) { end.Signal = signal; });
        }
        idle = !InputWaiting(input_.Native());
    }
    // The first text as soon as one read brings it, so that the header and the first bars are in early.
    const std::size_t block = textsHanded_ > 0 ? BlockBytes : PieceBytes;
    if (!idle && held_ < block) {
        return true;
    }
    return HandOver(idle);
}

// Hands the text held over to be parsed (all of it when no more is waiting, or up to its last line
// end, the rest kept for the next block); a short one that came alone is parsed here. False once
// reading is over.
bool ReadAhead::HandOver(bool idle) {
    std::size_t cut = held_;
    if (!idle) {
        const auto lf =
            std::find(std::make_reverse_iterator(text_.begin() + static_cast<std::ptrdiff_t>(held_)),
                      text_.rend(), '\n');
        if (lf != text_.rend()) {
            cut = static_cast<std::size_t>(text_.rend() - lf);
        }
    }
    if (cut == 0) {
        return true;
    }
    if (idle && cut < 2 * PieceBytes) {
        if (!ParseHere(std::string_view(text_.data(), cut))) {
            return false;
        }
        held_ = 0;
        return true;
    }
    // The text goes over in its buffer; the rest of a line is kept in another one.
    std::vector<char> next = spareTexts_.TryPop().value_or(std::vector<char>());
    next.resize(text_.size());
    std::copy(text_.begin() + static_cast<std::ptrdiff_t>(cut),
              text_.begin() + static_cast<std::ptrdiff_t>(held_), next.begin());
    held_ -= cut;
    ++textsHanded_;
    next.swap(text_);
    return texts_.Push(Text{std::move(next), cut, idle});
}

// The reading ends: what is held is parsed, and the caller learns why (unless the parsing failed,
// which says so). Returns false.
bool ReadAhead::EndWith(const std::function<void(Taken&)>& why) {
    if (ParseHere(std::string_view(text_.data(), held_))) {
        End(why);
    }
    held_ = 0;
    return false;
}

// Parses text here, on the reading thread, once the parsing thread has parsed all before it
// and waits. False when reading is over: the parsing thread failed (and said so), the caller stopped,
// or the stream failed (said here).
bool ReadAhead::ParseHere(std::string_view text) {
    texts_.Drain();
    if (texts_.Dropped() || !blocks_.WaitForRoom()) {
        return false;
    }
    if (!ParseText(text, true)) {
        End([](Taken& end) { end.FeedFailed = true; });
        return false;
    }
    return true;
}

// The parsing thread: parses the texts handed over, in order, until the reading ends or the parsing
// fails.
void ReadAhead::ParseTexts() {
    while (std::optional<Text> text = texts_.Pop()) {
        bool fed = false;
        try {
            fed = blocks_.WaitForRoom() &&
                  ParseText(std::string_view(text->Bytes.data(), text->Size), text->Idle);
        } catch (const std::exception& error) {
            const std::string why = error.what();
            End([&](Taken& end) { end.ReadError = why; });
            texts_.Drop();
            return;
        }
        if (!fed) {
            if (!blocks_.Dropped()) {
                End([](Taken& end) { end.FeedFailed = true; });
            }
            texts_.Drop();  // the reading thread ends
            return;
        }
        spareTexts_.TryPush(text->Bytes);
        texts_.Done();
    }
}

// A long text is read in pieces apart, on the readers, and taken into the stream in order; what the
// stream cannot take so (from the first piece it does not take on) it is fed, as any shorter text.
// False when the stream failed.
bool ReadAhead::ParseText(std::string_view text, bool idle) {
    if (text.empty()) {
        return true;
    }
    if (readers_ > 1 && text.size() >= 2 * PieceBytes && !stream_.AtLineEnd()) {
        // Pieces start after a line end: the rest of the line fed before goes first, on its own.
        if (const std::size_t lf = text.find('\n'); lf != std::string_view::npos) {
            if (!HandOn(text.substr(0, lf + 1), {}, {}, false)) {
                return false;
            }
            text.remove_prefix(lf + 1);
            if (!blocks_.WaitForRoom()) {
                return true;  // stopped: the next look ends the reading
            }
        }
    }
    std::vector<std::string_view> texts;
    std::vector<CsvStreamPiece> pieces = ReadApart(text, texts);
    return HandOn(text, pieces, texts, idle);
}

// Takes the pieces of text read apart into the stream, in order, and feeds it the text from the first
// piece not taken on (all of it when none was read apart), holding the stream; then hands their bars
// on, the stream still held, so that what the stream says about its lines is said before the bars of
// later text are computed. False when the stream failed.
bool ReadAhead::HandOn(std::string_view text, std::span<CsvStreamPiece> pieces,
                       std::span<const std::string_view> texts, bool idle) {
    Stopwatch watch;
    Block block;
    block.Idle = idle;
    const std::unique_lock streamLock(streamMutex_);
    std::size_t taken = 0;
    for (; taken < pieces.size() && stream_.TakePiece(pieces[taken]); ++taken) {
        if (!pieces[taken].Bars().empty()) {
            block.Bars.push_back(std::move(pieces[taken].Bars()));
        }
    }
    const std::size_t rest =
        taken < texts.size() ? static_cast<std::size_t>(texts[taken].data() - text.data())
        : texts.empty()      ? 0
                        : static_cast<std::size_t>(texts.back().data() - text.data()) + texts.back().size();
    bool fed = true;
    if (rest < text.size()) {
        std::vector<BarRecord> bars = Spare();
        fed = stream_.Feed(text.substr(rest), bars);
        if (!bars.empty()) {
            block.Bars.push_back(std::move(bars));
        }
    }
    feedSeconds_ += watch.Lap();
    for (const std::vector<BarRecord>& bars : block.Bars) {
        handed_ += bars.size();
    }
    if (!block.Bars.empty()) {
        blocks_.Push(std::move(block));  // there is room: the caller waited for it
    }
    return fed;
}

// The pieces of text up to its last line end, each read apart on one of the readers, with the texts
// they read; none when the text is short or the stream cannot start pieces. The room their bars will
// take in the record is backed meanwhile.
std::vector<CsvStreamPiece> ReadAhead::ReadApart(std::string_view text,
                                                 std::vector<std::string_view>& texts) {
    std::vector<CsvStreamPiece> pieces;
    const std::size_t settled = text.rfind('\n') + 1;  // 0 when there is none
    if (readers_ <= 1 || settled < 2 * PieceBytes) {
        return pieces;
    }
    Stopwatch watch;
    texts = CutAtLineEnds(text.substr(0, settled), PieceBytes);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::optional<CsvStreamPiece> piece = stream_.StartPiece();
        if (!piece) {
            texts.clear();
            return {};
        }
        piece->Bars() = Spare();
        pieces.push_back(std::move(*piece));
    }
    ForEachIndex(pieces.size(), readers_, [&](std::size_t i, unsigned) { pieces[i].Read(texts[i]); });
    std::size_t bars = 0;
    for (CsvStreamPiece& piece : pieces) {
        bars += piece.Bars().size();
    }
    room_.Prefault(handed_, bars);
    feedSeconds_ += watch.Lap();
    return pieces;
}

std::vector<BarRecord> ReadAhead::Spare() {
    std::vector<BarRecord> bars = spare_.TryPop().value_or(std::vector<BarRecord>());
    bars.clear();
    return bars;
}

ReadAhead::Taken ReadAhead::Take(std::vector<BarRecord>& bars, const std::function<void()>& report) {
    std::optional<Block> block = blocks_.Pop();
    // The thread only hands blocks on while it holds the stream: with it held, the blocks waiting are
    // every bar the stream has parsed.
    const std::shared_lock streamLock(streamMutex_);
    Taken taken;
    for (; block; block = blocks_.TryPop()) {
        for (std::vector<BarRecord>& some : block->Bars) {
            if (bars.empty()) {
                bars.swap(some);
            } else {
                bars.insert(bars.end(), some.begin(), some.end());
                spare_.TryPush(some);
            }
        }
        taken.Idle = block->Idle;
    }
    if (blocks_.Over()) {
        const bool idle = taken.Idle;
        taken = end_;
        taken.Idle = idle;
    }
    report();
    return taken;
}
