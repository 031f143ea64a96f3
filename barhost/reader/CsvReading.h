// What the parts of a reading share: its options, the line ranges it reports, the layout it finds,
// an input read at any offset, and the pieces of bars it hands on while it reads.
#pragma once

#include "BarRecord.h"
#include "reader/ColumnMap.h"
#include "reader/TimeColumn.h"
#include "reader/TimeText.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct CsvReadOptions {
    // Drop rows whose Open, High, Low or Close is missing (empty, null, N/A, #N/A, -, NaN) instead
    // of failing on them; the dropped lines are listed in SkippedLines. A malformed number is still
    // an error.
    bool SkipInvalid = false;
    // Longest record accepted, in bytes, its line ending included.
    std::size_t MaxRecordBytes = std::size_t{1} << 20;
    char Delimiter = 0;  // 0: picked from the header line
    bool DecimalComma = false;
    char Thousands = 0;  // a thousands separator accepted in prices; 0 for none
    std::size_t SkipLines = 0;
    std::string Comment;  // lines starting with it (one character) are skipped; empty for none
    ColumnNames Columns;
    TimeRules Times;
    // The header line of a text that has none, read before it as its line 0.
    std::optional<std::string> Header;
    // CsvBarStream only: a bar with the time of the one before is its new version (a live feed
    // re-sends the bar that is still forming), not an error.
    bool RepeatUpdatesLast = false;
    // CsvBarStream only: a bar with a time before the last one's is passed on, for the caller to take
    // as a new version of an earlier bar (a late correction) or to refuse; it is not a bar of its own
    // (no time in Times(), not counted in BarCount()), and the order checks go on from the last bar.
    bool PassEarlierRows = false;
    // A whole input of at least ParallelFromBytes is cut at line ends into pieces read by up to
    // Threads threads (ReadCsvBarsAt, and ReadCsvBars on text); the result is always that of the
    // reading in one go. PieceBytes: the size of a piece, 0 for the input shared evenly.
    unsigned Threads = 1;
    std::size_t ParallelFromBytes = std::size_t{8} << 20;
    std::size_t PieceBytes = 0;
};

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
    // Header of the time column as written ("Date", "timestamp"); for a Date + Time pair, the Date
    // one, and TimeOfDayHeader the other.
    std::string TimeHeader;
    std::string TimeOfDayHeader;
    char Delimiter = ',';
    bool DelimiterDetected = false;
};

// A regular file read at any offset: fills buffer from offset on as far as the input allows and
// returns the number of bytes, 0 at its end (it reports its own failures by throwing). It is called
// from several threads at once.
using CsvSourceAt = std::function<std::size_t(std::uint64_t offset, std::span<char> buffer)>;

// Bars of an input handed on while the rest is still read: the next bars of the input in order, with
// their times (index 0: the piece's first bar) and the bytes of input they came from.
struct CsvPiece {
    std::vector<BarRecord> Bars;
    TimeColumn Times;
    std::uint64_t Bytes = 0;
    CsvLayout Layout;  // final from the first piece on
};
using CsvHandOn = std::function<void(CsvPiece piece)>;
