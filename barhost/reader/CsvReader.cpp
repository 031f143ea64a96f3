#include "reader/CsvReader.h"

#include "reader/BarDecoder.h"
#include "reader/ParallelRead.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>

CsvReason SkippedRowsNote(const std::vector<CsvLineRange>& lines) {
    const std::size_t count = CountLines(lines);
    return CsvReason(CsvReasonCode::RowsSkipped)
        .Say("skipped ")
        .Say(count)
        .Say(count == 1 ? " row" : " rows")
        .Say(" with missing prices: line")
        .Say(count == 1 ? " " : "s ")
        .Say(FormatLineRanges(lines));
}

CsvReason SuspiciousBarsNote(const std::vector<CsvLineRange>& lines) {
    const std::size_t count = CountLines(lines);
    return CsvReason(CsvReasonCode::BarsSuspicious)
        .Say(count)
        .Say(std::string(count == 1 ? " bar looks" : " bars look") +
             " wrong (a high below the low, an open or close outside them, every price zero, or prices five "
             "times above or below the bars on both sides) and " +
             (count == 1 ? "is" : "are") + " computed as " + (count == 1 ? "it is" : "they are") + ": line" +
             (count == 1 ? " " : "s ") + FormatLineRanges(lines, 5));
}

CsvReason NewestFirstNote() {
    return CsvReason(CsvReasonCode::NewestFirst).Say("the rows run newest first; read them oldest first");
}

std::vector<CsvReason> ReadingNotes(const CsvBars& bars) {
    std::vector<CsvReason> notes = bars.Notes;
    if (bars.WasNewestFirst) {
        notes.push_back(NewestFirstNote());
    }
    if (!bars.SkippedLines.empty()) {
        notes.push_back(SkippedRowsNote(bars.SkippedLines));
    }
    if (!bars.SuspiciousLines.empty()) {
        notes.push_back(SuspiciousBarsNote(bars.SuspiciousLines));
    }
    return notes;
}

namespace {

CsvReadResult Failed(const BarDecoder& decoder) {
    CsvReadResult result;
    result.Error = decoder.Error();
    return result;
}

// Prices closer together than this are equal to the comparisons of an indicator built as the ASI is
// (an absolute tolerance of 1e-7): bars whose prices all lie that close never move.
constexpr double FlatBelow = 1e-7;

// The lowest and the highest price of the bars seen, as far as the note on prices that never move
// needs them: it stops looking once they are FlatBelow apart, which ordinary prices are at once.
struct PriceSpan {
    double Low = std::numeric_limits<double>::infinity();
    double High = -std::numeric_limits<double>::infinity();

    void Add(std::span<const BarRecord> bars) {
        for (const BarRecord& bar : bars) {
            for (const double price : {bar.Open, bar.High, bar.Low, bar.Close}) {
                Low = price < Low ? price : Low;  // a NaN changes neither
                High = price > High ? price : High;
            }
            if (High - Low >= FlatBelow) {
                return;
            }
        }
    }
    // Prices that differ, but never by the tolerance.
    bool Flat() const { return High > Low && High - Low < FlatBelow; }
};

std::string Shortest(double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

CsvReason FlatPricesNote(const PriceSpan& span) {
    return CsvReason(CsvReasonCode::FlatPrices)
        .Say("every price lies between " + Shortest(span.Low) + " and " + Shortest(span.High) +
             ", less than 1e-7 apart: an indicator that compares prices with a tolerance of 1e-7, as the ASI "
             "does, sees no bar move (the ASI is 0 on every bar); give the prices in a smaller unit, "
             "multiplied "
             "by a power of ten");
}

// Bars of a whole input, oldest first, from a decoder that has read it all (after those handed on,
// whose prices span has seen).
CsvReadResult Complete(BarDecoder& decoder, std::vector<BarRecord>& bars, PriceSpan span = {}) {
    if (!decoder.Finish(bars)) {
        return Failed(decoder);
    }
    CsvReadResult result;
    result.Data.Times = std::move(decoder.Times());
    if (decoder.Falling()) {
        std::reverse(bars.begin(), bars.end());
        result.Data.Times.Reverse();
        result.Data.WasNewestFirst = true;
    }
    result.Data.Bars = std::move(bars);
    result.Data.Layout = decoder.Layout();
    result.Data.SkippedLines = decoder.SkippedLines();
    result.Data.SuspiciousLines = decoder.SuspiciousLines();
    result.Data.Notes = decoder.Notes();
    span.Add(result.Data.Bars);
    if (span.Flat()) {
        result.Data.Notes.push_back(FlatPricesNote(span));
    }
    return result;
}

// A row of a daily file takes some 40 to 60 bytes: a guess that spares most regrowth.
constexpr std::size_t BytesPerBarGuess = 48;

}  // namespace

CsvReadResult ReadCsvBars(std::string_view text, const CsvReadOptions& options) {
    // This cannot recurse without end: when ReadAt falls back to one go, it calls the CsvSource
    // overload, which does not look at Threads.
    if (options.Threads > 1 && text.size() >= options.ParallelFromBytes) {
        return ReadCsvBarsAt(
            [text](std::uint64_t offset, std::span<char> buffer) {
                // substr throws for an offset past the end, so the offset is clamped; at the end
                // the rest is empty and copy returns 0, the sign of the end.
                const std::string_view rest = text.substr(std::min<std::uint64_t>(offset, text.size()));
                return rest.copy(buffer.data(), buffer.size());
            },
            text.size(), options);
    }
    BarDecoder decoder(options, true);
    std::vector<BarRecord> bars;
    bars.reserve(text.size() / BytesPerBarGuess);
    if (!decoder.Feed(text, bars)) {
        return Failed(decoder);
    }
    return Complete(decoder, bars);
}

CsvReadResult ReadCsvBars(const CsvSource& read, std::size_t expectedBytes, const CsvReadOptions& options) {
    BarDecoder decoder(options, true);
    std::vector<BarRecord> bars;
    bars.reserve(expectedBytes / BytesPerBarGuess);
    // A piece small enough to stay in cache while it is read.
    std::vector<char> buffer(std::size_t{1} << 20);
    // A short read is not the end, only 0 is. The min below keeps the view inside the buffer
    // should read report more than it was given.
    while (const std::size_t got = read(buffer)) {
        if (!decoder.Feed(std::string_view(buffer.data(), std::min(got, buffer.size())), bars)) {
            return Failed(decoder);
        }
    }
    return Complete(decoder, bars);
}

namespace {

CsvReadResult ReadAt(const CsvSourceAt& read, std::uint64_t size, const CsvReadOptions& options,
                     const CsvHandOn* handOn) {
    std::size_t handed = 0;
    const auto inOneGo = [&] {
        std::uint64_t at = 0;
        CsvReadResult whole = ReadCsvBars(
            [&](std::span<char> buffer) {
                const std::size_t got = read(at, buffer);
                at += got;
                return got;
            },
            static_cast<std::size_t>(size), options);
        if (!whole.Error && handed > 0) {
            // The bars handed on are the first of these.
            std::vector<BarRecord>& bars = whole.Data.Bars;
            bars.erase(bars.begin(),
                       bars.begin() + static_cast<std::ptrdiff_t>(std::min(handed, bars.size())));
            whole.Data.HandedOn = handed;
        }
        return whole;
    };
    if (options.Threads <= 1 || size < options.ParallelFromBytes) {
        return inOneGo();
    }
    // The header and the first bars in one go, to the last line end of a first piece (grown until
    // it holds a bar, which gives the form of the times; bars handed on: two, which give their order).
    const std::size_t headBars = handOn != nullptr ? 2 : 1;
    std::uint64_t headBytes = options.PieceBytes != 0 ? options.PieceBytes : std::uint64_t{1} << 16;
    for (;; headBytes *= 2) {
        std::vector<char> head(static_cast<std::size_t>(std::min(size, headBytes)));
        head.resize(read(0, head));
        const auto end = std::find(head.rbegin(), head.rend(), '\n');
        BarDecoder decoder(options, true);
        std::vector<BarRecord> bars;
        const auto from = static_cast<std::size_t>(head.rend() - end);
        if (end == head.rend() || !decoder.Feed(std::string_view(head.data(), from), bars) ||
            bars.size() < headBars) {
            if (head.size() < size && headBytes < options.MaxRecordBytes) {
                continue;
            }
            return inOneGo();
        }
        std::vector<char>().swap(head);  // read; its memory now
        PriceSpan handedSpan;
        const CsvHandOn seen = [&](CsvPiece piece) {
            handedSpan.Add(piece.Bars);
            (*handOn)(std::move(piece));
        };
        if (!ReadPieces(decoder, bars, read, from, size, options, handOn != nullptr ? &seen : nullptr,
                        handed)) {
            return inOneGo();
        }
        CsvReadResult result = Complete(decoder, bars, handedSpan);
        result.Data.HandedOn = result.Error ? 0 : handed;
        return result;
    }
}

}  // namespace

CsvReadResult ReadCsvBarsAt(const CsvSourceAt& read, std::uint64_t size, const CsvReadOptions& options) {
    return ReadAt(read, size, options, nullptr);
}

CsvReadResult ReadCsvBarsAt(const CsvSourceAt& read, std::uint64_t size, const CsvReadOptions& options,
                            const CsvHandOn& handOn) {
    return ReadAt(read, size, options, &handOn);
}

CsvBarStream::CsvBarStream(const CsvReadOptions& options)
    : decoder_(std::make_unique<BarDecoder>(options, false)) {}
CsvBarStream::~CsvBarStream() = default;
CsvBarStream::CsvBarStream(CsvBarStream&&) noexcept = default;
CsvBarStream& CsvBarStream::operator=(CsvBarStream&&) noexcept = default;

// The bars of a piece are used as soon as it is read: dates that could be either way are settled
// from what has been read by then.
bool CsvBarStream::Feed(std::string_view piece, std::vector<BarRecord>& bars) {
    if (!piece.empty()) {
        atLineEnd_ = piece.back() == '\n';
    }
    return decoder_->Feed(piece, bars) && decoder_->SettleDatesSoFar(bars);
}
bool CsvBarStream::Finish(std::vector<BarRecord>& bars) {
    return decoder_->SettleDatesSoFar(bars) && decoder_->Finish(bars);
}
const std::optional<CsvError>& CsvBarStream::Error() const { return decoder_->Error(); }
const CsvLayout& CsvBarStream::Layout() const { return decoder_->Layout(); }
const TimeColumn& CsvBarStream::Times() const { return decoder_->Times(); }
const std::vector<CsvLineRange>& CsvBarStream::SkippedLines() const { return decoder_->SkippedLines(); }
const std::vector<CsvLineRange>& CsvBarStream::SuspiciousLines() const { return decoder_->SuspiciousLines(); }
const std::vector<CsvReason>& CsvBarStream::Notes() const { return decoder_->Notes(); }
std::size_t CsvBarStream::BarCount() const { return decoder_->BarCount(); }

std::optional<CsvStreamPiece> CsvBarStream::StartPiece() const {
    if (!atLineEnd_) {
        return std::nullopt;
    }
    std::unique_ptr<BarDecoder> piece = decoder_->StartPiece();
    if (!piece) {
        return std::nullopt;
    }
    return CsvStreamPiece(std::move(piece));
}

bool CsvBarStream::TakePiece(CsvStreamPiece& piece) {
    if (!piece.read_ || !piece.decoder_ ||
        !decoder_->TakeStreamPiece(*piece.decoder_, piece.bars_.empty() ? nullptr : &piece.bars_.front(),
                                   piece.bytes_)) {
        return false;
    }
    piece.decoder_.reset();
    atLineEnd_ = true;
    return true;
}

CsvStreamPiece::CsvStreamPiece(std::unique_ptr<BarDecoder> decoder) : decoder_(std::move(decoder)) {}
CsvStreamPiece::~CsvStreamPiece() = default;
CsvStreamPiece::CsvStreamPiece(CsvStreamPiece&&) noexcept = default;
CsvStreamPiece& CsvStreamPiece::operator=(CsvStreamPiece&&) noexcept = default;

void CsvStreamPiece::Read(std::string_view text) {
    // A bar per line at most: room for them all at once.
    bars_.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    BarSink bars(bars_);
    bytes_ = text.size();
    read_ = !text.empty() && text.back() == '\n' && decoder_->FeedPiece(text, bars) &&
            decoder_->EndPiece(false, bars);
}
