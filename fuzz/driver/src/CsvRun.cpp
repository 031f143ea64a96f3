/*
 * Reads one fuzz input in many ways and reports each disagreement between them as a line of text.
 * The whole-buffer reading is the yardstick: streams fed in small pieces, a multi-threaded reading
 * and a gzip copy of the text are held against it. This is done for four fixed settings and, when
 * there are at least two bytes, for layout options picked by the input. Options, piece lengths and
 * thread count all come from the bytes, so a given input repeats the same run.
 */
#include "fuzzdriver/CsvRun.h"

#include "CsvChecks.h"
#include <reader/CsvReader.h>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <sstream>
#include <string_view>

namespace {

// The text as a gzip file.
std::string Gzip(std::string_view text) {
    z_stream z{};
    std::string out;
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    // An empty result means that zlib could not start, which the caller takes as nothing to
    // compare.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return out;
    }
    // deflateBound needs the initialised stream, because the bound depends on its settings. With
    // that much room a single deflate call with Z_FINISH can write everything, and total_out then
    // cuts the string to the bytes written.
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

// Everything a reading gives, every time as written included, as one text.
std::string Everything(const CsvReadResult& read) {
    // A failed reading is told by its error alone. Prices are not part of this text in either
    // case, so a caller has to compare the bars as well.
    if (read.Error) {
        return Describe(*read.Error);
    }
    const CsvBars& data = read.Data;
    std::string text = std::to_string(data.WasNewestFirst) + data.Layout.TimeHeader + "/" +
                       data.Layout.TimeOfDayHeader + "/" + data.Layout.Delimiter + "/" +
                       std::to_string(data.Layout.DelimiterDetected) + "/" + data.Times.OffsetLabel() + "\n";
    // Without a time column the loop does not run at all, and the text goes straight on to the
    // notes.
    for (std::size_t i = 0; i < data.Bars.size() && data.Layout.HasTime; ++i) {
        text += data.Times.Text(i, data.Bars[i].Time) + "@" + std::to_string(data.Times.Offset(i)) + "\n";
    }
    for (const CsvReason& note : data.Notes) {
        text += CommandLineText(note) + "\n";
    }
    return text + FormatLineRanges(data.SkippedLines, 1000) + "\n" +
           FormatLineRanges(data.SuspiciousLines, 1000);
}

// Reading in small pieces at once must give exactly what reading in one go gives.
void CompareParallel(const std::string& name, std::string_view text, CsvReadOptions options,
                     std::size_t pieceBytes, unsigned threads, Lines& out) {
    // This reading has to come before the thread settings are changed below. The options are a
    // copy, so the caller's later readings keep their own settings.
    const CsvReadResult inOneGo = ReadCsvBars(text, options);
    options.Threads = threads;
    options.PieceBytes = pieceBytes;
    options.ParallelFromBytes = 0;
    const CsvReadResult inPieces = ReadCsvBars(text, options);
    // SameBars compares prices bit for bit and Everything covers errors, layout, written times,
    // notes and line ranges, so a difference in either is enough for a finding.
    if (!SameBars(inOneGo.Data.Bars, inPieces.Data.Bars) || Everything(inOneGo) != Everything(inPieces)) {
        out.push_back(name + ": read in pieces of " + std::to_string(pieceBytes) + " bytes by " +
                      std::to_string(threads) + " threads, the input gives otherwise than in one go");
    }
}

}  // namespace

std::vector<std::string> RunCsvInput(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Piece lengths of the second stream taken from the input itself, so that the fuzzer steers
    // where pieces end as well.
    std::vector<std::size_t> fromInput;
    for (std::size_t i = 0; i < 16 && i < bytes.size(); ++i) {
        // Takes up to 16 bytes from the end backwards and maps each to 1 to 23: a line feed, 10,
        // gives 11. The + 1 matters, since ReadInPieces would never advance if all lengths were
        // zero.
        fromInput.push_back(bytes[bytes.size() - 1 - i] % 23 + 1);
    }
    if (fromInput.empty()) {
        // ReadInPieces takes the index modulo the number of lengths, so the list must not be
        // empty.
        fromInput.push_back(1);
    }

    // Pieces of 1 to 48 bytes read by 2 to 4 threads, also steered by the input.
    const std::size_t pieceBytes = bytes.empty() ? 1 : bytes[bytes.size() / 3] % 48 + 1;
    const unsigned threads = bytes.empty() ? 2 : bytes[bytes.size() / 4] % 3 + 2;

    Lines findings;
    for (const bool skipInvalid : {false, true}) {
        // The cap of 40 bytes is small enough for ordinary rows to exceed: "2024-01-02
        // 09:30:00,100.25,101.5,99.75,100.5" has 44.
        for (const std::size_t maxRecord : {std::size_t{1} << 20, std::size_t{40}}) {
            CsvReadOptions options;
            options.SkipInvalid = skipInvalid;
            options.MaxRecordBytes = maxRecord;
            std::ostringstream name;
            name << (skipInvalid ? "skipping invalid rows" : "strict") << ", records up to " << maxRecord
                 << " bytes";

            bool newestFirst = false;
            const Reading whole = ReadWhole(text, options, newestFirst);
            CheckReading(name.str() + ", whole buffer", text, whole, findings);
            const Reading byteByByte = ReadInPieces(text, options, {1});
            const Reading varied = ReadInPieces(text, options, fromInput);
            CheckReading(name.str() + ", byte by byte", text, byteByByte, findings);
            CompareReadings(name.str() + ", byte by byte", whole, newestFirst, byteByByte, findings);
            // Both are streams over the same text, so line, column and reason must match exactly,
            // where CompareReadings only asks that a stream fail no later than the whole buffer.
            // Readings that settled the date order early are left out, because that depends on the
            // rows seen by then.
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
        const CsvReadOptions options =
            LayoutOptions(bytes[0] ^ bytes[bytes.size() - 1], bytes[bytes.size() / 2], name);
        bool newestFirst = false;
        // Calls ReadCsvBars directly rather than ReadWhole, because the check of written times
        // needs Data.Times, which a Reading does not carry.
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
        // With nothing packed, whole stands in for the unpacked reading and the comparison below
        // holds trivially. An empty text is still tested, since its gzip form has a header and
        // trailer.
        const Reading unpacked = packed.empty() ? whole : ReadWhole(packed, options, packedNewestFirst);
        if (!SameBars(unpacked.Bars, whole.Bars) || !SameError(unpacked.Error, whole.Error)) {
            findings.push_back(name + ": the gzip file reads otherwise than its text" +
                               (unpacked.Error ? " (" + Describe(*unpacked.Error) + ")" : std::string()));
        }
        if (!packed.empty()) {
            const Reading unpackedInPieces = ReadInPieces(packed, options, fromInput);
            // Judged against the plain text's reading and its newestFirst, so a stream that
            // unpacks must also refuse newest-first rows.
            CompareReadings(name + ", gzip in pieces", whole, newestFirst, unpackedInPieces, findings);
        }
    }
    return findings;
}
