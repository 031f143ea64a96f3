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
            more += ranges[i].Last - ranges[i].First + 1;
        }
        text += " and " + std::to_string(more) + " more";
    }
    return text;
}

CsvReadResult ReadCsvBars(std::string_view text, const CsvReadOptions& options) {
    CsvParser parser(options, true);
    CsvReadResult result;
    // A row of a daily file takes some 40 to 60 bytes: a guess that spares most regrowth.
    result.Data.Bars.reserve(text.size() / 48);
    if (!parser.Feed(text, result.Data.Bars) || !parser.Finish(result.Data.Bars)) {
        result.Error = parser.Error();
        result.Data = CsvBars{};
        return result;
    }
    if (parser.Falling()) {
        std::reverse(result.Data.Bars.begin(), result.Data.Bars.end());
        result.Data.WasNewestFirst = true;
    }
    result.Data.Layout = parser.Layout();
    result.Data.SkippedLines = parser.SkippedLines();
    return result;
}

class CsvBarStream::Parser : public CsvParser {
public:
    explicit Parser(const CsvReadOptions& options) : CsvParser(options, false) {}
};

CsvBarStream::CsvBarStream(const CsvReadOptions& options) : parser_(std::make_unique<Parser>(options)) {}
CsvBarStream::~CsvBarStream() = default;
CsvBarStream::CsvBarStream(CsvBarStream&&) noexcept = default;
CsvBarStream& CsvBarStream::operator=(CsvBarStream&&) noexcept = default;

bool CsvBarStream::Feed(std::string_view piece, std::vector<BarRecord>& bars) { return parser_->Feed(piece, bars); }
bool CsvBarStream::Finish(std::vector<BarRecord>& bars) { return parser_->Finish(bars); }
const std::optional<CsvError>& CsvBarStream::Error() const { return parser_->Error(); }
const CsvLayout& CsvBarStream::Layout() const { return parser_->Layout(); }
const std::vector<CsvLineRange>& CsvBarStream::SkippedLines() const { return parser_->SkippedLines(); }
std::size_t CsvBarStream::BarCount() const { return parser_->BarCount(); }
