// Price bars from CSV text: the reader of barhost, usable on any in-memory buffer.
//
// Input: a header row, then one bar per row. Columns are found by header name, case-insensitively:
// Open, High, Low and Close are required; the optional time column is Datetime, Timestamp, Date or
// Time (in that order of preference; a Date column with a Time column beside it is read as a date
// plus a time of day). Times are ISO 8601 dates (2024-03-01) or date-times
// (2024-03-01T09:30[:00][.000][Z|+01:00|-0500], a space in place of the T allowed, UTC when no offset
// is given), stored as seconds since 1970-01-01 00:00 UTC, and must strictly rise from row to row.
// Other columns (Volume, ...) are ignored. Fields may be quoted as in RFC 4180; records end in LF or
// CRLF; a UTF-8 byte order mark is skipped, and so are empty lines. The text must be UTF-8 without
// NUL bytes.
//
// Every input, whatever its bytes, gives either bars or one CsvError: the reader never crashes,
// takes time linear in its input, and besides the bars holds at most one record, never one longer
// than MaxRecordBytes.
#pragma once

#include "BarRecord.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CsvReadOptions {
    // Drop rows whose Open, High, Low or Close is empty or not a finite number ("null", "N/A", "nan")
    // instead of failing on them; the dropped lines are listed in SkippedLines.
    bool SkipInvalid = false;
    // Longest record accepted, in bytes, its line ending included.
    std::size_t MaxRecordBytes = std::size_t{1} << 20;
    // The header line of a text that has none, read before it as its line 0.
    std::optional<std::string> Header;
    // CsvBarStream only: a bar with the time of the one before is its new version (a live feed
    // re-sends the bar that is still forming), not an error.
    bool RepeatUpdatesLast = false;
};

// What is wrong with the input, and where: 1-based line and byte column.
struct CsvError {
    std::size_t Line = 0;
    std::size_t Column = 0;
    std::string Reason;
};

// "source:line:column: reason", the form compilers use, so that editors can jump to it.
std::string FormatCsvError(std::string_view source, const CsvError& error);

// Lines First to Last, 1-based, both included.
struct CsvLineRange {
    std::size_t First = 0;
    std::size_t Last = 0;
    friend bool operator==(const CsvLineRange&, const CsvLineRange&) = default;
};

// Number of lines in a list of ranges.
std::size_t CountLines(const std::vector<CsvLineRange>& ranges);

// "5, 9-12, 40": the ranges as a person reads them, at most maxRanges of them, then "and N more".
std::string FormatLineRanges(const std::vector<CsvLineRange>& ranges, std::size_t maxRanges = 50);

// What the columns of a CSV source hold besides prices.
struct CsvLayout {
    bool HasTime = false;
    // Some time carried a time of day; when false every time is a bare date (00:00 UTC).
    bool HasTimeOfDay = false;
    // Header of the time column as written ("Date", "timestamp"; "Date Time" for a pair).
    std::string TimeHeader;
};

struct CsvBars {
    std::vector<BarRecord> Bars;   // oldest first
    CsvLayout Layout;
    // The rows were in falling time order (newest first) and have been reversed.
    bool WasNewestFirst = false;
    // Rows dropped under SkipInvalid.
    std::vector<CsvLineRange> SkippedLines;
    // Bars whose high is below their low, or whose open or close lies outside [low, high]: read as
    // they are, for the caller to warn about.
    std::vector<CsvLineRange> SuspiciousLines;
};

struct CsvReadResult {
    CsvBars Data;                   // empty when there is an Error
    std::optional<CsvError> Error;
};

// Reads a whole CSV text. Rows wholly in falling time order are accepted and returned oldest first.
// An input that yields no bar (empty, only a header, every row skipped) is an error.
CsvReadResult ReadCsvBars(std::string_view text, const CsvReadOptions& options = {});

// The same for an input too large to hold at once: read fills the buffer it is given and returns
// the number of bytes it put there, 0 at the end (it reports its own failures by throwing).
// expectedBytes, if known, sizes the bar list up front.
using CsvSource = std::function<std::size_t(std::span<char> buffer)>;
CsvReadResult ReadCsvBars(const CsvSource& read, std::size_t expectedBytes, const CsvReadOptions& options = {});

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
    const std::vector<CsvLineRange>& SkippedLines() const;
    const std::vector<CsvLineRange>& SuspiciousLines() const;
    // Bars appended so far.
    std::size_t BarCount() const;

private:
    class Parser;
    std::unique_ptr<Parser> parser_;
};
