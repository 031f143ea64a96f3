#include "CsvChecks.h"

#include "fuzzdriver/RecordState.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <sstream>
#include <string_view>

std::string Describe(const CsvError& error) { return FormatCsvError("input", error); }

Reading ReadWhole(std::string_view text, const CsvReadOptions& options, bool& newestFirst) {
    const CsvReadResult result = ReadCsvBars(text, options);
    newestFirst = result.Data.WasNewestFirst;
    return Reading{result.Data.Bars, result.Error, result.Data.Layout, result.Data.SkippedLines};
}

// Feeds the text in pieces whose lengths cycle through `sizes`.
Reading ReadInPieces(std::string_view text, const CsvReadOptions& options,
                     const std::vector<std::size_t>& sizes) {
    CsvBarStream stream(options);
    Reading reading;
    bool ok = true;
    std::size_t at = 0;
    for (std::size_t i = 0; ok && at < text.size(); ++i) {
        const std::size_t size = std::min(sizes[i % sizes.size()], text.size() - at);
        ok = stream.Feed(text.substr(at, size), reading.Bars);
        at += size;
    }
    if (ok) {
        stream.Finish(reading.Bars);
    }
    reading.Error = stream.Error();
    reading.Layout = stream.Layout();
    reading.Skipped = stream.SkippedLines();
    for (const CsvReason& note : stream.Notes()) {
        reading.SettledSoFar =
            reading.SettledSoFar || CommandLineText(note).find("read so far") != std::string::npos;
    }
    reading.SettledSoFar =
        reading.SettledSoFar ||
        (reading.Error &&
         CommandLineText(reading.Error->Reason).find("no date read so far") != std::string::npos);
    return reading;
}

bool SameBars(const std::vector<BarRecord>& a, const std::vector<BarRecord>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const BarRecord& x, const BarRecord& y) {
        return SameDouble(x.Open, y.Open) && SameDouble(x.High, y.High) && SameDouble(x.Low, y.Low) &&
               SameDouble(x.Close, y.Close) && x.Time == y.Time;
    });
}

bool SameError(const std::optional<CsvError>& a, const std::optional<CsvError>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a || (a->Line == b->Line && a->Column == b->Column && a->Reason == b->Reason);
}

namespace {

// Line ends: LF, CRLF, or a CR alone.
std::size_t LineEnds(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        count +=
            text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) ? 1 : 0;
    }
    return count;
}

}  // namespace

// Bars or one clean error, never both, never neither; bars with finite prices and rising times;
// no more bars than the text has lines.
void CheckReading(const std::string& name, std::string_view text, const Reading& reading, Lines& out,
                  bool headerGiven) {
    // The lines of a gzip file are those of its contents, which this does not see.
    const bool packed = text.starts_with("\x1F\x8B");
    if (reading.Error) {
        const CsvError& error = *reading.Error;
        // A header given apart is line 0.
        if ((error.Line == 0 && !headerGiven) || error.Column == 0 || error.Reason.Pieces().empty()) {
            out.push_back(name + ": error without a place or reason: " + Describe(error));
        }
        // An input that ends too early may be reported on the line after its last one.
        const auto lines = LineEnds(text) + 2;
        if (error.Line > lines && !packed) {
            out.push_back(name + ": error on line " + std::to_string(error.Line) + " of " +
                          std::to_string(lines));
        }
        return;
    }
    if (reading.Bars.empty()) {
        out.push_back(name + ": neither bars nor an error");
        return;
    }
    const std::size_t lineFeeds = LineEnds(text);
    if (reading.Bars.size() > lineFeeds + 1 && !packed) {
        out.push_back(name + ": " + std::to_string(reading.Bars.size()) + " bars from " +
                      std::to_string(lineFeeds + 1) + " lines");
    }
    for (std::size_t i = 0; i < reading.Bars.size(); ++i) {
        const BarRecord& bar = reading.Bars[i];
        if (!std::isfinite(bar.Open) || !std::isfinite(bar.High) || !std::isfinite(bar.Low) ||
            !std::isfinite(bar.Close)) {
            out.push_back(name + ": bar " + std::to_string(i) + " has a price that is not finite");
            return;
        }
        if (reading.Layout.HasTime && i > 0 && bar.Time <= reading.Bars[i - 1].Time) {
            out.push_back(name + ": bar " + std::to_string(i) + " does not follow bar " +
                          std::to_string(i - 1) + " in time");
            return;
        }
    }
}

// The stream must read exactly what the whole buffer gives, except that it refuses newest-first
// rows, which the whole reading turns round; where the whole reading fails, the stream fails too,
// at the same line or earlier.
void CompareReadings(const std::string& name, const Reading& whole, bool newestFirst,
                     const Reading& piecewise, Lines& out) {
    if (piecewise.SettledSoFar) {
        return;
    }
    if (whole.Error) {
        if (!piecewise.Error) {
            out.push_back(name + ": the stream read bars where the whole buffer fails with " +
                          Describe(*whole.Error));
        } else if (piecewise.Error->Line > whole.Error->Line) {
            out.push_back(name + ": the stream fails later (" + Describe(*piecewise.Error) +
                          ") than the whole buffer (" + Describe(*whole.Error) + ")");
        }
        return;
    }
    if (newestFirst) {
        if (!piecewise.Error) {
            out.push_back(name + ": the stream accepted newest-first rows");
        }
        return;
    }
    if (piecewise.Error) {
        out.push_back(name + ": the stream fails with " + Describe(*piecewise.Error) +
                      " where the whole buffer gives " + std::to_string(whole.Bars.size()) + " bars");
        return;
    }
    if (!SameBars(whole.Bars, piecewise.Bars)) {
        out.push_back(name + ": the stream gives other bars than the whole buffer");
    }
    if (whole.Layout.HasTime != piecewise.Layout.HasTime ||
        whole.Layout.TimeOfDayHeader != piecewise.Layout.TimeOfDayHeader ||
        whole.Layout.TimeHeader != piecewise.Layout.TimeHeader) {
        out.push_back(name + ": the stream reports another layout than the whole buffer");
    }
    if (whole.Skipped != piecewise.Skipped) {
        out.push_back(name + ": the stream skips other lines than the whole buffer");
    }
}

// The layout options, taken from two bytes of the input: separators (picked or given), decimal
// commas (also with commas between fields, for quoted prices), thousands separators, lines to skip,
// comments of one byte or of two, the order of dates, every epoch unit, a header given apart, column
// names given (one with a comma in it), missing prices dropped.
CsvReadOptions LayoutOptions(std::uint8_t a, std::uint8_t b, std::string& name) {
    CsvReadOptions options;
    static constexpr char delimiters[] = {0, ';', '\t', '|'};
    options.Delimiter = delimiters[a & 3];
    options.DecimalComma = (a & 4) != 0;
    options.Thousands = (a & 8) == 0 ? 0 : (options.DecimalComma ? '.' : ',');
    options.SkipLines = (a >> 4) & 1;
    if ((a & 32) != 0) {
        options.Comment = (b & 64) != 0 ? "\xC2\xA7" : "#";
    }
    static constexpr DateOrder orders[] = {DateOrder::Unknown, DateOrder::MonthFirst, DateOrder::DayFirst,
                                           DateOrder::YearFirst};
    options.Times.Order = orders[(a >> 6) & 3];
    static constexpr EpochUnit epochs[] = {EpochUnit::Detect, EpochUnit::Seconds, EpochUnit::Milliseconds,
                                           EpochUnit::Detect};
    static constexpr EpochUnit fineEpochs[] = {EpochUnit::Detect, EpochUnit::Microseconds,
                                               EpochUnit::Nanoseconds, EpochUnit::Detect};
    options.Times.Epoch = (b & 32) != 0 ? fineEpochs[b & 3] : epochs[b & 3];
    if ((b & 4) != 0) {
        options.Header = "Date;Open;High;Low;Close";
    }
    options.SkipInvalid = (b & 8) != 0;
    options.MaxRecordBytes = (b & 16) != 0 ? 40 : std::size_t{1} << 20;
    if ((b & 128) != 0) {
        ParseColumnNames("time=When,close=\"Last, Px\"", options.Columns);
    }
    std::ostringstream text;
    text << "layout options " << static_cast<int>(a) << "/" << static_cast<int>(b);
    name = text.str();
    return options;
}

// Every time written back reads as the instant it was read as.
void CheckTimesReadBack(const std::string& name, const Reading& reading, const CsvReadOptions& options,
                        const TimeColumn& times, Lines& out) {
    if (!reading.Layout.HasTime || !reading.Layout.TimeOfDayHeader.empty()) {
        return;
    }
    TimeRules rules = options.Times;
    if (times.Style().Order != DateOrder::Unknown && times.Style().Order != DateOrder::YearFirst) {
        rules.Order = times.Style().Order;
    }
    for (std::size_t i = 0; i < reading.Bars.size(); ++i) {
        const std::string text = times.Text(i, reading.Bars[i].Time);
        const TimeParse again = ParseTime(text, rules);
        if (again.Problem != TimeProblem::None || again.Instant() != reading.Bars[i].Time) {
            out.push_back(name + ": the time of bar " + std::to_string(i) + " is written as '" + text +
                          "', which does not read back to it");
            return;
        }
    }
}
