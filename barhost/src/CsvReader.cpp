/*
 * Offers the parser in two forms: functions that read a whole input, from memory or through a
 * callback, and a stream class that hands out bars as pieces arrive. The whole-input functions
 * feed a local CsvParser and let Complete finish it and put the bars in oldest-first order. The
 * stream forwards to a parser it owns and refuses falling times. Helpers turn errors and line
 * ranges into text for messages.
 */
#include "CsvReader.h"

#include "CsvParser.h"

#include <algorithm>

std::string FormatCsvError(std::string_view source, const CsvError& error) {
    return std::string(source) + ":" + std::to_string(error.Line) + ":" + std::to_string(error.Column) +
           ": " + error.Reason;
}

std::size_t CountLines(const std::vector<CsvLineRange>& ranges) {
    std::size_t count = 0;
    for (const CsvLineRange& range : ranges) {
        // Both ends belong to the range, hence the 1: 5-5 and 9-12 make 1 + 4 = 5 lines.
        count += range.Last - range.First + 1;
    }
    return count;
}

std::string FormatLineRanges(const std::vector<CsvLineRange>& ranges, std::size_t maxRanges) {
    std::string text;
    std::size_t shown = 0;
    for (; shown < ranges.size() && shown < maxRanges; ++shown) {
        const CsvLineRange& range = ranges[shown];
        text += shown == 0 ? "" : ", ";
        text += std::to_string(range.First);
        if (range.Last != range.First) {
            text += "-" + std::to_string(range.Last);
        }
    }
    if (shown < ranges.size()) {
        std::size_t more = 0;
        for (std::size_t i = shown; i < ranges.size(); ++i) {
            // The rest is counted in lines, not in ranges: 5, 9-12 and 40-42 with maxRanges 2 give
            // "5, 9-12 and 3 more".
            more += ranges[i].Last - ranges[i].First + 1;
        }
        text += " and " + std::to_string(more) + " more";
    }
    return text;
}

namespace {

// Bars of a whole input, oldest first, from a parser that has read it all.
CsvReadResult Complete(CsvParser& parser, std::vector<BarRecord>& bars) {
    CsvReadResult result;
    if (!parser.Finish(bars)) {
        result.Error = parser.Error();
        return result;
    }
    if (parser.Falling()) {
        // The direction holds for all rows only once Finish has succeeded, so the reversal waits
        // until here. The line lists keep the order of the source.
        std::reverse(bars.begin(), bars.end());
        result.Data.WasNewestFirst = true;
    }
    result.Data.Bars = std::move(bars);
    result.Data.Layout = parser.Layout();
    result.Data.SkippedLines = parser.SkippedLines();
    result.Data.SuspiciousLines = parser.SuspiciousLines();
    return result;
}

// A row of a daily file takes some 40 to 60 bytes: a guess that spares most regrowth.
constexpr std::size_t BytesPerBarGuess = 48;

}  // namespace

CsvReadResult ReadCsvBars(std::string_view text, const CsvReadOptions& options) {
    CsvParser parser(options, true);
    std::vector<BarRecord> bars;
    bars.reserve(text.size() / BytesPerBarGuess);
    if (!parser.Feed(text, bars)) {
        CsvReadResult result;
        result.Error = parser.Error();
        return result;
    }
    return Complete(parser, bars);
}

CsvReadResult ReadCsvBars(const CsvSource& read, std::size_t expectedBytes, const CsvReadOptions& options) {
    CsvParser parser(options, true);
    std::vector<BarRecord> bars;
    bars.reserve(expectedBytes / BytesPerBarGuess);
    // A piece small enough to stay in cache while it is parsed.
    std::vector<char> buffer(std::size_t{1} << 20);
    // The buffer can be overwritten on each round because Feed copies an unfinished record into
    // pending_.
    while (const std::size_t got = read(buffer)) {
        // The cap keeps the view inside the buffer even if read reports more bytes than it was
        // given room for.
        if (!parser.Feed(std::string_view(buffer.data(), std::min(got, buffer.size())), bars)) {
            CsvReadResult result;
            result.Error = parser.Error();
            return result;
        }
    }
    return Complete(parser, bars);
}

class CsvBarStream::Parser : public CsvParser {
public:
    // Falling order is refused because bars already handed to the caller can no longer be
    // reversed.
    explicit Parser(const CsvReadOptions& options) : CsvParser(options, false) {}
};

CsvBarStream::CsvBarStream(const CsvReadOptions& options) : parser_(std::make_unique<Parser>(options)) {}
// Defaulted here, where Parser is complete, as the unique_ptr needs that to delete it. A
// moved-from stream holds a null parser_, which the members below dereference unchecked, so it may
// only be destroyed or assigned to.
CsvBarStream::~CsvBarStream() = default;
CsvBarStream::CsvBarStream(CsvBarStream&&) noexcept = default;
CsvBarStream& CsvBarStream::operator=(CsvBarStream&&) noexcept = default;

bool CsvBarStream::Feed(std::string_view piece, std::vector<BarRecord>& bars) { return parser_->Feed(piece, bars); }
bool CsvBarStream::Finish(std::vector<BarRecord>& bars) { return parser_->Finish(bars); }
const std::optional<CsvError>& CsvBarStream::Error() const { return parser_->Error(); }
const CsvLayout& CsvBarStream::Layout() const { return parser_->Layout(); }
const std::vector<CsvLineRange>& CsvBarStream::SkippedLines() const { return parser_->SkippedLines(); }
const std::vector<CsvLineRange>& CsvBarStream::SuspiciousLines() const { return parser_->SuspiciousLines(); }
std::size_t CsvBarStream::BarCount() const { return parser_->BarCount(); }
