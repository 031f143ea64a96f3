// The incremental CSV bar parser behind ReadCsvBars and CsvBarStream.
#pragma once

#include "CsvFields.h"
#include "CsvHeader.h"
#include "CsvReader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CsvParser {
public:
    // allowFalling: rows wholly in falling time order are accepted (and left in that order; see
    // Falling()); otherwise a time that does not rise is an error.
    CsvParser(const CsvReadOptions& options, bool allowFalling);

    bool Feed(std::string_view piece, std::vector<BarRecord>& bars);
    bool Finish(std::vector<BarRecord>& bars);

    const std::optional<CsvError>& Error() const { return error_; }
    const CsvLayout& Layout() const { return layout_; }
    const std::vector<CsvLineRange>& SkippedLines() const { return skipped_; }
    const std::vector<CsvLineRange>& SuspiciousLines() const { return suspicious_; }
    std::size_t BarCount() const { return barCount_; }
    bool Falling() const { return falling_; }

private:
    // Offset of the line feed that ends the record that starts at text[recordStart] (or earlier, in
    // pending_), searching text[from, limit).
    std::size_t FindRecordEnd(std::string_view text, std::size_t recordStart, std::size_t from, std::size_t limit);
    bool TooLong(std::string_view start);
    bool ParseRecord(std::string_view record, bool lastWithoutLineEnd, std::vector<BarRecord>& bars);
    bool ParseBar(std::string_view record, std::size_t line, bool lastWithoutLineEnd,
                  std::vector<BarRecord>& bars);
    bool Fail(std::size_t line, std::size_t column, std::string reason);
    void NoteSkipped(std::size_t line);

    CsvReadOptions options_;
    bool allowFalling_;
    std::optional<CsvError> error_;
    std::optional<CsvColumns> columns_;
    CsvLayout layout_;

    std::string pending_;      // the unfinished record at the end of the last piece
    bool inQuotes_ = false;    // the scan stands inside a quoted field
    bool afterQuote_ = false;  // ... or right after the quote that may have closed it
    std::size_t line_ = 1;     // line on which the next record starts
    bool first_ = true;        // no record read yet: a byte order mark may lead

    std::optional<std::int64_t> lastTime_;
    std::size_t lastTimeLine_ = 0;
    bool falling_ = false;
    std::size_t barCount_ = 0;
    std::vector<CsvLineRange> skipped_;
    std::vector<CsvLineRange> suspicious_;

    std::vector<CsvField> fields_;   // reused from record to record
    std::string scratch_;
};
