// Price bars from CSV text, plain or gzip: the reader of barhost, usable on any in-memory buffer.
//
// Input: optionally lines to skip, then a header row, then one bar per row. Fields are separated by
// commas, tabs, semicolons or pipes (picked from the header unless given). Columns are found by
// header name, in any case: Open, High, Low and Close (or Last, Settle, Price) are required; the
// time column is optional: Datetime, Timestamp, Date/Time, Gmt time, Date, Time and the like, a
// Date column with a Time column beside it read as a date plus a time of day. Times are read in the
// forms of TimeText.h and must strictly rise from row to row (compared as instants); they are kept
// as the input wrote them. Other columns are ignored, and so are bytes in them that are not UTF-8.
// Blank lines and lines of bare separators are skipped; a line of text after the last bar (a
// footer) ends the data, with a note.
//
// Every input, whatever its bytes, gives either bars or one CsvError: the reader never crashes,
// takes time linear in its input, and besides the bars holds at most one record, never one longer
// than MaxRecordBytes.
#pragma once

#include "BarRecord.h"
#include "reader/CsvError.h"
#include "reader/CsvReading.h"
#include "reader/TimeColumn.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct CsvBars {
    std::vector<BarRecord> Bars;  // oldest first (after the HandedOn bars given to a CsvHandOn)
    std::size_t HandedOn = 0;
    CsvLayout Layout;
    TimeColumn Times;  // the bars' times as written, when the layout has a time
    // The rows were in falling time order (newest first) and have been reversed.
    bool WasNewestFirst = false;
    // Rows dropped under SkipInvalid.
    std::vector<CsvLineRange> SkippedLines;
    // Bars whose high is below their low, or whose open or close lies outside [low, high]: read as
    // they are, for the caller to warn about.
    std::vector<CsvLineRange> SuspiciousLines;
    // What the reader noticed and the user should know (a separator picked, a footer, no time
    // column), each a sentence without a line end.
    std::vector<CsvReason> Notes;
};

// What a reading did besides reading bars, as notes for a front-end to word: rows dropped under
// SkipInvalid, bars that look wrong, rows read oldest first.
CsvReason SkippedRowsNote(const std::vector<CsvLineRange>& lines);
CsvReason SuspiciousBarsNote(const std::vector<CsvLineRange>& lines);
CsvReason NewestFirstNote();
// Every note of a whole reading, in the order barhost says them.
std::vector<CsvReason> ReadingNotes(const CsvBars& bars);

struct CsvReadResult {
    CsvBars Data;  // empty when there is an Error
    std::optional<CsvError> Error;
};

// Reads a whole CSV text. Rows wholly in falling time order are accepted and returned oldest first.
// An input that yields no bar (empty, only a header, every row skipped) is an error.
CsvReadResult ReadCsvBars(std::string_view text, const CsvReadOptions& options = {});

// The same for an input too large to hold at once: read fills the buffer it is given and returns
// the number of bytes it put there, 0 at the end (it reports its own failures by throwing).
// expectedBytes, if known, sizes the bar list up front.
using CsvSource = std::function<std::size_t(std::span<char> buffer)>;
CsvReadResult ReadCsvBars(const CsvSource& read, std::size_t expectedBytes,
                          const CsvReadOptions& options = {});

// The same reader on an input of size bytes (when opened; it may grow) that can be read at any
// offset (CsvSourceAt): with options.Threads above 1, in pieces at once (see CsvReadOptions::Threads).
CsvReadResult ReadCsvBarsAt(const CsvSourceAt& read, std::uint64_t size, const CsvReadOptions& options = {});

// The same, handing bars on as soon as they are final, where the input allows it: an input read in
// pieces at once (as above) whose first rows leave nothing to settle at the end (rows newest first,
// dates whose order is not yet known). The bars of every piece read and checked, and of every piece
// before it, go to handOn in order, from the thread that read the piece (one call at a time); the
// result's Bars are the bars after them (all of them when none was handed on), and its HandedOn the
// bars handed on. Every bar handed on is one that the reading in one go gives, in the same place: a
// piece that cannot be read apart ends the handing on, and the rest is read as above. A result with
// an Error is the reading's in one go, whatever was handed on.
CsvReadResult ReadCsvBarsAt(const CsvSourceAt& read, std::uint64_t size, const CsvReadOptions& options,
                            const CsvHandOn& handOn);

class BarDecoder;
class CsvStreamPiece;

// The same reader for input that arrives in pieces (a pipe, a growing file). A piece may end
// anywhere, also inside a line or a quoted field; a record is read once its line ending has arrived.
// Bars must arrive oldest first: a time that does not rise is an error.
class CsvBarStream {
public:
    explicit CsvBarStream(const CsvReadOptions& options = {});
    ~CsvBarStream();
    CsvBarStream(CsvBarStream&&) noexcept;
    CsvBarStream& operator=(CsvBarStream&&) noexcept;

    // Reads every record that piece completes and appends its bar to bars. Returns false on the
    // first error (see Error()); from then on every call returns false and appends nothing.
    bool Feed(std::string_view piece, std::vector<BarRecord>& bars);

    // The input has ended: reads a last record that lacks its line ending. False on error, also when
    // the input ended inside a quoted field or gave no bar at all.
    bool Finish(std::vector<BarRecord>& bars);

    const std::optional<CsvError>& Error() const;
    // Final once the header has been read.
    const CsvLayout& Layout() const;
    // The times of the bars appended so far.
    const TimeColumn& Times() const;
    const std::vector<CsvLineRange>& SkippedLines() const;
    const std::vector<CsvLineRange>& SuspiciousLines() const;
    const std::vector<CsvReason>& Notes() const;
    // Bars appended so far.
    std::size_t BarCount() const;

    // A long stretch of text that comes next may be read in pieces apart, each on a thread of its
    // own, where the stream has read its header and a bar, stands right after a line end, and has
    // nothing left to settle: a piece started here for each (before any of them is taken), each
    // read apart, then taken in order. Nothing when the text must be fed.
    std::optional<CsvStreamPiece> StartPiece() const;
    // Takes the next piece, read from the text right after all that was fed or taken before, as if
    // that text had been fed: true when feeding it gives the same bars (the piece's Bars) and the
    // same everything else; false, and nothing changed, when the text must be fed instead (it met
    // an error, a footer, a note, a new version of a bar, an earlier row, a date to settle, ...).
    bool TakePiece(CsvStreamPiece& piece);
    // The text fed so far ends with a line end (else the rest of that line must be fed first).
    bool AtLineEnd() const { return atLineEnd_; }

private:
    std::unique_ptr<BarDecoder> decoder_;
    bool atLineEnd_ = false;  // the text fed so far ends with a line end
};

// A piece of a stream's text read apart (see CsvBarStream::StartPiece).
class CsvStreamPiece {
public:
    ~CsvStreamPiece();
    CsvStreamPiece(CsvStreamPiece&&) noexcept;
    CsvStreamPiece& operator=(CsvStreamPiece&&) noexcept;

    // Reads the piece's whole text, which ends with a line end; on any thread, one piece per thread.
    void Read(std::string_view text);
    // Its bars, once read.
    std::vector<BarRecord>& Bars() { return bars_; }

private:
    friend class CsvBarStream;
    explicit CsvStreamPiece(std::unique_ptr<BarDecoder> decoder);

    std::unique_ptr<BarDecoder> decoder_;
    std::vector<BarRecord> bars_;
    std::uint64_t bytes_ = 0;
    bool read_ = false;  // read to its end without an error, between records there
};
