// The bar decoder: records of the tokenizer to bars. Header to columns, prices, times, the order
// of times, the rows skipped, footers and notes; and, before the tokenizer, what the input is
// (text or gzip).
#pragma once

#include "reader/BarSink.h"
#include "reader/CsvReading.h"
#include "reader/CsvTokenizer.h"
#include "reader/InputFormat.h"
#include "reader/PriceText.h"
#include "reader/SuspiciousBars.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class BarDecoder {
public:
    // allowFalling: rows wholly in falling time order are accepted (and left in that order; see
    // Falling()); otherwise a time that does not rise is an error.
    BarDecoder(const CsvReadOptions& options, bool allowFalling);

    bool Feed(std::string_view piece, std::vector<BarRecord>& bars);
    bool Finish(std::vector<BarRecord>& bars);
    // Dates whose day and month could be either way round wait for a row of the column that says
    // which (a day above 12). A stream, whose bars are used as they come, settles them at the end of
    // every piece from the rows it has: false when these cannot tell either.
    bool SettleDatesSoFar(std::vector<BarRecord>& vector) {
        BarSink bars(vector);
        return error_ ? false : SettleDates(bars, true);
    }

    const std::optional<CsvError>& Error() const { return error_; }
    const CsvLayout& Layout() const { return layout_; }
    const TimeColumn& Times() const { return times_; }
    TimeColumn& Times() { return times_; }
    const std::vector<CsvLineRange>& SkippedLines() const { return skipped_; }
    const std::vector<CsvLineRange>& SuspiciousLines() const { return suspicious_; }
    const std::vector<CsvReason>& Notes() const { return notes_; }
    std::size_t BarCount() const { return barCount_; }
    bool Falling() const { return falling_; }

    // Reading in pieces (ParallelRead.cpp). A decoder that has read the header and some bars of a
    // plain text, and stopped between records, starts the decoder of a piece of the text after
    // it; nothing when it cannot (gzip, falling rows, a footer, no bar yet). The piece's lines are
    // counted from 1.
    std::unique_ptr<BarDecoder> StartPiece() const;
    bool FeedPiece(std::string_view text, BarSink& bars) { return PushText(text, bars); }
    // The piece has ended (last: the input with it): whether it was read without an error and
    // ended between records.
    bool EndPiece(bool last, BarSink& bars);
    // Bars the piece has read.
    std::size_t PieceBarCount() const { return barCount_ - pieceStart_; }
    // Line on which the next record would start.
    std::size_t Line() const { return tokenizer_.Line(); }
    // Takes in a piece read after what this decoder has read (or taken), whose line 1 is line
    // firstLine of the input, when reading it apart gave what reading it here would have: no
    // error, no footer, no note, times in the same order and form. (That its first time is later
    // than the last before it is the caller's to check.) False (and nothing taken) otherwise.
    bool TakePiece(const BarDecoder& piece, std::size_t firstLine);
    // The same for a stream (see CsvBarStream::TakePiece), which reads on after the piece: the piece,
    // started here and read from the text right after all this decoder has read, of bytes bytes,
    // whose first bar is firstBar (null when it has none), is taken when it also left no date to
    // settle and its first bar comes after the last bar here; then the text after it is read on from
    // its end, its lines counted on and its times checked against its last bars.
    bool TakeStreamPiece(const BarDecoder& piece, const BarRecord* firstBar, std::uint64_t bytes);

private:
    // What became of a row: a bar, no bar (a footer, a row skipped), or an error.
    enum class Row : std::uint8_t { Bar, NoBar, Failed };
    // What settled the order of day and month: a date with a day above 12, one with the month's
    // name, the one order of the times of the whole column, or of the rows read so far.
    enum class SettledBy : std::uint8_t { Row, NamedRow, Rows, RowsSoFar };

    // The last two bars' times, for the order check and its message.
    struct Stamp {
        std::int64_t Instant = 0;
        std::int64_t Local = 0;
        std::int32_t Offset = 0;
        std::size_t Line = 0;
        TimeStyle Style;
    };
    // A bar whose date waits for the column to say whether it is day-first (read month-first till then).
    struct PendingTime {
        std::size_t Index = 0;  // in the bars
        Stamp When;
        std::int64_t DayFirstShift = 0;  // added to the instant if it is day-first
        std::size_t Line = 0;            // of the field, for a message
        std::size_t Column = 0;
        bool Replaced = false;  // a new version of the bar followed (a stream's repeat)
    };

    bool Route(std::string_view bytes, BarSink& bars);
    bool TextIn(std::string_view text, bool complete, BarSink& bars);
    bool PushText(std::string_view text, BarSink& bars);
    bool Drain(BarSink& bars);
    bool Decode(std::span<const CsvTokenField> fields, BarSink& bars);
    bool ReadHeader(std::span<const CsvTokenField> fields, std::size_t line, const CsvTokenizer& from);
    bool ReadBar(std::span<const CsvTokenField> fields, BarSink& bars);
    bool FailFieldCount(std::span<const CsvTokenField> fields);
    bool PassRepeatedHeader(std::span<const CsvTokenField> fields);
    bool ReadSeparatorLine(char named, std::size_t line, const CsvTokenizer& from);
    bool MissHeader(std::span<const CsvTokenField> fields, std::size_t line, ColumnMapping mapping);
    bool SeekHeader(std::span<const CsvTokenField> fields, std::size_t line, const CsvTokenizer& from);
    Row ReadTime(std::span<const CsvTokenField> fields, TimeParse& time);
    Row ReadPrices(std::span<const CsvTokenField> fields, BarRecord& bar);
    bool FailPrice(const CsvTokenField& field, const char* name, PriceFault fault);
    Row PlaceTime(BarRecord& bar, const TimeParse& time, const CsvTokenField& field, BarSink& bars);
    Row FailTimeLimits(const CsvTokenField& field, std::string_view written);
    // A row of CsvReadOptions::PassEarlierRows: given to the caller as it is.
    void PassEarlierRow(const BarRecord& bar, std::size_t line, BarSink& bars);
    // A bar read and where: the neighbours of a bar, for the check of outliers.
    struct Seen {
        PriceRange Bar;
        std::size_t Line = 0;
    };
    bool AddBar(const BarRecord& bar, BarSink& bars);
    void NoteNeighbours(const Seen& next, bool replacesLast);
    void Defer(const BarRecord& bar, const TimeParse& time, const CsvTokenField& field,
               std::string_view written, BarSink& bars);
    DateOrder OrderThatFits() const;
    bool SettleDates(BarSink& bars, bool soFar);
    bool Settle(DateOrder order, SettledBy by, BarSink& bars);
    // Whether now may follow the bars before (so many of them); the error at line and column if not.
    bool CheckOrder(const Stamp& now, std::size_t before, std::size_t line, std::size_t column);
    CsvReason OrderProblem(const Stamp& now, std::size_t before) const;
    bool IsFooter(std::span<const CsvTokenField> fields) const;
    bool StartFooter(std::span<const CsvTokenField> fields);
    bool FailField(const CsvTokenField& field, CsvReason reason);
    bool Fail(std::size_t line, std::size_t column, CsvReason reason);
    void ReadGivenHeader(const std::string& header);

    CsvReadOptions options_;
    bool allowFalling_;
    PriceRules prices_;
    TimeRules timeRules_;
    std::optional<CsvError> error_;

    InputKind kind_ = InputKind::Undecided;
    std::string head_;  // the first bytes, until they say whether they are gzip
    InputKind textKind_ = InputKind::Undecided;
    std::string textHead_;  // the first bytes of the text, until they say it is text
    std::unique_ptr<GzipInflater> gzip_;
    CsvTokenizer tokenizer_;

    std::optional<CsvColumns> columns_;
    std::vector<std::string> headerNames_;  // as compared, for a header repeated further down
    bool checkFirstRow_ = false;            // a header was given: the text's first row must be none
    bool separatorNamed_ = false;           // a "sep=;" line came first
    std::optional<CsvError> headerMiss_;    // the first line is no header: a later one is sought
    char missLead_ = 0;                     // the first byte of the lines above it, while the same
    std::size_t missFields_ = 0;            // the fields of the first line
    std::size_t repeatedHeaderLine_ = 0;    // the last line that repeated the header
    std::size_t sought_ = 0;
    CsvLayout layout_;
    TimeColumn times_;
    std::vector<CsvReason> notes_;
    std::size_t footerLine_ = 0;  // line of the footer that ended the data; 0 before one

    Stamp last_;
    Stamp beforeLast_;
    bool falling_ = false;
    std::size_t barCount_ = 0;
    std::size_t pieceStart_ = 0;  // a piece's decoder: the bars read before the piece
    bool piece_ = false;          // the decoder of a piece
    // The first two and the last two bars read (of a piece: in it).
    Seen firstBar_;
    Seen secondBar_;
    Seen beforeLastBar_;
    Seen lastBar_;
    bool replacing_ = false;            // the bar being read is a new version of the last
    std::vector<PendingTime> pending_;  // rows whose date waits for the column to settle its order
    std::string ambiguousText_;         // the first of them that could be read either way
    std::size_t ambiguousLine_ = 0;
    std::size_t ambiguousColumn_ = 0;
    std::vector<CsvLineRange> skipped_;
    std::vector<CsvLineRange> suspicious_;
    std::string timeText_;  // a Date + Time pair as one text
};
