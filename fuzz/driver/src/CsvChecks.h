// The checks the CSV fuzz targets share: what a reading gave, the rules every reading keeps, and the
// comparison of two readings of the same text.
#pragma once

#include <reader/CsvReader.h>
#include <reader/ReadingOptions.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using Lines = std::vector<std::string>;

std::string Describe(const CsvError& error);

// What a reading gave, in one shape for the whole buffer and for the stream.
struct Reading {
    std::vector<BarRecord> Bars;
    std::optional<CsvError> Error;
    CsvLayout Layout;
    std::vector<CsvLineRange> Skipped;
    // A stream settled dates that read either way from the rows it had, where the whole buffer
    // may have had a later row that says otherwise.
    bool SettledSoFar = false;
};

Reading ReadWhole(std::string_view text, const CsvReadOptions& options, bool& newestFirst);
// Feeds the text to a stream in pieces whose lengths cycle through sizes.
Reading ReadInPieces(std::string_view text, const CsvReadOptions& options,
                     const std::vector<std::size_t>& sizes);

bool SameBars(const std::vector<BarRecord>& a, const std::vector<BarRecord>& b);
bool SameError(const std::optional<CsvError>& a, const std::optional<CsvError>& b);

// Bars or one clean error, never both, never neither; bars with finite prices and rising times; no
// more bars than the text has lines. A header given apart is line 0.
void CheckReading(const std::string& name, std::string_view text, const Reading& reading, Lines& out,
                  bool headerGiven = false);

// The stream reads what the whole buffer gives, but for newest-first rows; where the whole reading
// fails, the stream fails too, at the same line or earlier.
void CompareReadings(const std::string& name, const Reading& whole, bool newestFirst,
                     const Reading& piecewise, Lines& out);

// The layout options, taken from bytes of the input; name says which.
CsvReadOptions LayoutOptions(std::uint8_t a, std::uint8_t b, std::string& name);

// Every time written back reads as the instant it was read as.
void CheckTimesReadBack(const std::string& name, const Reading& reading, const CsvReadOptions& options,
                        const TimeColumn& times, Lines& out);
