#include "fuzzdriver/CsvRun.h"

#include <reader/CsvReader.h>
#include "fuzzdriver/RecordState.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <sstream>
#include <string_view>

namespace {

using Lines = std::vector<std::string>;

std::string Describe(const CsvError& error) { return FormatCsvError("input", error); }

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
    for (const std::string& note : stream.Notes()) {
        reading.SettledSoFar = reading.SettledSoFar || note.find("read so far") != std::string::npos;
    }
    reading.SettledSoFar = reading.SettledSoFar ||
                           (reading.Error && reading.Error->Reason.find("no date read so far") != std::string::npos);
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

// Line ends: LF, CRLF, or a CR alone.
std::size_t LineEnds(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        count += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) ? 1 : 0;
    }
    return count;
}

// Bars or one clean error, never both, never neither; bars with finite prices and rising times;
// no more bars than the text has lines.
void CheckReading(const std::string& name, std::string_view text, const Reading& reading, Lines& out,
                  bool headerGiven = false) {
    // The lines of a gzip file are those of its contents, which this does not see.
    const bool packed = text.starts_with("\x1F\x8B");
    if (reading.Error) {
        const CsvError& error = *reading.Error;
        // A header given apart is line 0.
        if ((error.Line == 0 && !headerGiven) || error.Column == 0 || error.Reason.empty()) {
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

// The text as a gzip file.
std::string Gzip(std::string_view text) {
    z_stream z{};
    std::string out;
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return out;
    }
    out.resize(deflateBound(&z, static_cast<uLong>(text.size())) + 32);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The layout options, taken from two bytes of the input: separators (picked or given), decimal
// commas, thousands separators, lines to skip, comments, the order of dates, epochs, a header given
// apart, missing prices dropped.
CsvReadOptions LayoutOptions(std::uint8_t a, std::uint8_t b, std::string& name) {
    CsvReadOptions options;
    static constexpr char delimiters[] = {0, ';', '\t', '|'};
    options.Delimiter = delimiters[a & 3];
    options.DecimalComma = (a & 4) != 0 && options.Delimiter != 0;
    options.Thousands = (a & 8) == 0 ? 0 : (options.DecimalComma ? '.' : ',');
    options.SkipLines = (a >> 4) & 1;
    options.Comment = (a & 32) != 0 ? "#" : "";
    static constexpr DateOrder orders[] = {DateOrder::Unknown, DateOrder::MonthFirst, DateOrder::DayFirst,
                                           DateOrder::YearFirst};
    options.Times.Order = orders[(a >> 6) & 3];
    static constexpr EpochUnit epochs[] = {EpochUnit::Detect, EpochUnit::Seconds, EpochUnit::Milliseconds,
                                           EpochUnit::Detect};
    options.Times.Epoch = epochs[b & 3];
    if ((b & 4) != 0) {
        options.Header = "Date;Open;High;Low;Close";
    }
    options.SkipInvalid = (b & 8) != 0;
    options.MaxRecordBytes = (b & 16) != 0 ? 40 : std::size_t{1} << 20;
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
        if (again.Problem != nullptr || again.Instant() != reading.Bars[i].Time) {
            out.push_back(name + ": the time of bar " + std::to_string(i) + " is written as '" + text +
                          "', which does not read back to it");
            return;
        }
    }
}

// Everything a reading gives, every time as written included, as one text.
std::string Everything(const CsvReadResult& read) {
    if (read.Error) {
        return Describe(*read.Error);
    }
    const CsvBars& data = read.Data;
    std::string text = std::to_string(data.WasNewestFirst) + data.Layout.TimeHeader + "/" +
                       data.Layout.TimeOfDayHeader + "/" + data.Layout.Delimiter + "/" +
                       std::to_string(data.Layout.DelimiterDetected) + "/" + data.Times.OffsetLabel() + "\n";
    for (std::size_t i = 0; i < data.Bars.size() && data.Layout.HasTime; ++i) {
        text += data.Times.Text(i, data.Bars[i].Time) + "@" + std::to_string(data.Times.Offset(i)) + "\n";
    }
    for (const std::string& note : data.Notes) {
        text += note + "\n";
    }
    return text + FormatLineRanges(data.SkippedLines, 1000) + "\n" + FormatLineRanges(data.SuspiciousLines, 1000);
}

// Reading in small pieces at once must give exactly what reading in one go gives.
void CompareParallel(const std::string& name, std::string_view text, CsvReadOptions options,
                     std::size_t pieceBytes, unsigned threads, Lines& out) {
    const CsvReadResult inOneGo = ReadCsvBars(text, options);
    options.Threads = threads;
    options.PieceBytes = pieceBytes;
    options.ParallelFromBytes = 0;
    const CsvReadResult inPieces = ReadCsvBars(text, options);
    if (!SameBars(inOneGo.Data.Bars, inPieces.Data.Bars) || Everything(inOneGo) != Everything(inPieces)) {
        out.push_back(name + ": read in pieces of " + std::to_string(pieceBytes) + " bytes by " +
                      std::to_string(threads) + " threads, the input gives otherwise than in one go");
    }
}

} // namespace

std::vector<std::string> RunCsvInput(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Piece lengths of the second stream taken from the input itself, so that the fuzzer steers
    // where pieces end as well.
    std::vector<std::size_t> fromInput;
    for (std::size_t i = 0; i < 16 && i < bytes.size(); ++i) {
        fromInput.push_back(bytes[bytes.size() - 1 - i] % 23 + 1);
    }
    if (fromInput.empty()) {
        fromInput.push_back(1);
    }

    // Pieces of 1 to 48 bytes read by 2 to 4 threads, also steered by the input.
    const std::size_t pieceBytes = bytes.empty() ? 1 : bytes[bytes.size() / 3] % 48 + 1;
    const unsigned threads = bytes.empty() ? 2 : bytes[bytes.size() / 4] % 3 + 2;

    Lines findings;
    for (const bool skipInvalid : {false, true}) {
        for (const std::size_t maxRecord : {std::size_t{1} << 20, std::size_t{40}}) {
            CsvReadOptions options;
            options.SkipInvalid = skipInvalid;
            options.MaxRecordBytes = maxRecord;
            std::ostringstream name;
            name << (skipInvalid ? "skipping invalid rows" : "strict") << ", records up to "
                 << maxRecord << " bytes";

            bool newestFirst = false;
            const Reading whole = ReadWhole(text, options, newestFirst);
            CheckReading(name.str() + ", whole buffer", text, whole, findings);
            const Reading byteByByte = ReadInPieces(text, options, {1});
            const Reading varied = ReadInPieces(text, options, fromInput);
            CheckReading(name.str() + ", byte by byte", text, byteByByte, findings);
            CompareReadings(name.str() + ", byte by byte", whole, newestFirst, byteByByte, findings);
            if ((!SameBars(byteByByte.Bars, varied.Bars) || !SameError(byteByByte.Error, varied.Error)) &&
                !byteByByte.SettledSoFar && !varied.SettledSoFar) {
                findings.push_back(name.str() + ": two ways of cutting the input into pieces read "
                                                "differently");
            }
            CompareParallel(name.str(), text, options, pieceBytes, threads, findings);
        }
    }

    // One more reading with layout options chosen by the input, plain and as gzip.
    if (bytes.size() >= 2) {
        std::string name;
        const CsvReadOptions options = LayoutOptions(bytes[0] ^ bytes[bytes.size() - 1], bytes[bytes.size() / 2], name);
        bool newestFirst = false;
        const CsvReadResult result = ReadCsvBars(text, options);
        newestFirst = result.Data.WasNewestFirst;
        const Reading whole{result.Data.Bars, result.Error, result.Data.Layout, result.Data.SkippedLines};
        CheckReading(name + ", whole buffer", text, whole, findings, options.Header.has_value());
        if (!whole.Error) {
            CheckTimesReadBack(name, whole, options, result.Data.Times, findings);
        }
        const Reading byteByByte = ReadInPieces(text, options, {1});
        const Reading varied = ReadInPieces(text, options, fromInput);
        CompareReadings(name + ", byte by byte", whole, newestFirst, byteByByte, findings);
        CompareReadings(name + ", in varied pieces", whole, newestFirst, varied, findings);
        CompareParallel(name, text, options, pieceBytes, threads, findings);
        // gzip: the same bars, or the same error, whole and cut into pieces (of a text that is not
        // gzip already: only one layer is unpacked).
        const std::string packed = text.starts_with("\x1F\x8B") ? std::string() : Gzip(text);
        bool packedNewestFirst = false;
        const Reading unpacked = packed.empty() ? whole : ReadWhole(packed, options, packedNewestFirst);
        if (!SameBars(unpacked.Bars, whole.Bars) || !SameError(unpacked.Error, whole.Error)) {
            findings.push_back(name + ": the gzip file reads otherwise than its text" +
                               (unpacked.Error ? " (" + Describe(*unpacked.Error) + ")" : std::string()));
        }
        if (!packed.empty()) {
            const Reading unpackedInPieces = ReadInPieces(packed, options, fromInput);
            CompareReadings(name + ", gzip in pieces", whole, newestFirst, unpackedInPieces, findings);
        }
    }
    return findings;
}
