/*
 * Puts one fuzz input through each route once and returns a line per broken rule. The text first
 * goes through the bare tokenizer, then through ReadCsvBars, whose result is checked by itself and
 * then serves as the yardstick for a single stream reading. The steps share one list of findings,
 * so a finding in one does not keep the next from running.
 */
#include "fuzzdriver/CsvRun.h"

#include "CsvChecks.h"

#include <reader/CsvTokenizer.h>

#include <string_view>

namespace {

// The tokenizer alone: every field has a place, a record of fields, an error with a place and a
// reason, and the records of the whole text end where the text ends.
void CheckTokens(std::string_view text, const CsvReadOptions& read, Lines& out) {
    CsvTokenizerOptions options;
    options.Delimiter = read.Delimiter;
    options.Comment = read.Comment;
    options.SkipLines = read.SkipLines;
    options.MaxRecordBytes = read.MaxRecordBytes;
    CsvTokenizer tokenizer(options);
    tokenizer.Push(text);
    tokenizer.Finish();
    std::size_t records = 0;
    while (true) {
        const CsvTokenizer::Status status = tokenizer.Next();
        // Arbitrary bytes may well end in an error, so an error is a finding only when it lacks a
        // place or a reason.
        if (status == CsvTokenizer::Status::Error) {
            if (tokenizer.Error().Line == 0 || tokenizer.Error().Column == 0 ||
                tokenizer.Error().Reason.empty()) {
                out.push_back("tokenizer: an error without a place or reason");
            }
            return;
        }
        // Finish has told the tokenizer that no more text follows, so a status other than Error or
        // Record is taken as the end.
        if (status != CsvTokenizer::Status::Record) {
            break;
        }
        ++records;
        if (tokenizer.Fields().empty()) {
            out.push_back("tokenizer: a record without a field");
        }
        for (const CsvTokenField& field : tokenizer.Fields()) {
            // A field may lie below its record's first line, but not above it.
            if (field.Line < tokenizer.RecordLine() || field.Column == 0 ||
                field.Text.size() > read.MaxRecordBytes) {
                out.push_back("tokenizer: a field out of its record on line " + std::to_string(field.Line));
                return;
            }
        }
    }
    if (records > text.size() + 1) {
        out.push_back("tokenizer: more records than bytes");
    }
}

}  // namespace

std::vector<std::string> RunCsvInputFast(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string name = "default options";
    // The first byte XOR the last picks one half of the options, the middle byte the other. A
    // first byte 0x44 and a last byte 0x0A give 0x4E: tab, decimal comma, '.' for thousands, month
    // first.
    const CsvReadOptions options =
        bytes.size() >= 2 ? LayoutOptions(bytes[0] ^ bytes[bytes.size() - 1], bytes[bytes.size() / 2], name)
                          : CsvReadOptions{};
    Lines findings;
    CheckTokens(text, options, findings);
    const CsvReadResult result = ReadCsvBars(text, options);
    const Reading whole{result.Data.Bars, result.Error, result.Data.Layout, result.Data.SkippedLines};
    CheckReading(name + ", whole buffer", text, whole, findings, options.Header.has_value());
    if (!whole.Error) {
        CheckTimesReadBack(name, whole, options, result.Data.Times, findings);
    }
    // The stream in one piece, which costs one reading more: the same bars, or an error no later.
    const Reading stream = ReadInPieces(text, options, {text.size() + 1});
    CompareReadings(name + ", as a stream", whole, result.Data.WasNewestFirst, stream, findings);
    return findings;
}
