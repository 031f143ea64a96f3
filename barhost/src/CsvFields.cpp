/*
 * Splits one CSV record into fields in a single pass, checking the text as it goes. Each turn of
 * the main loop reads one quoted or unquoted field and leaves the position on the comma after it
 * or at the end of the record. Unquoted text is skimmed eight bytes at a time, and only the
 * special bytes are looked at singly. Fields are views into the record, so the record must outlive
 * them, and doubled quotes stay in place until FieldValue undoes them.
 */
#include "CsvFields.h"

#include "CsvText.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// Bytes that end or spoil an unquoted field, or need a closer look (NUL, bytes of UTF-8 sequences).
constexpr auto SpecialBytes = [] {
    std::array<bool, 256> special{};
    special[','] = true;
    special['"'] = true;
    special['\r'] = true;
    special[0] = true;
    for (std::size_t byte = 0x80; byte < 256; ++byte) {
        special[byte] = true;
    }
    return special;
}();

// Offset of the first special byte among the eight at text, or 8: fields go by eight bytes at a time.
// The lowest bit of each test is exact (a false mark can only follow a true one), which is all that
// is used.
std::size_t FirstSpecialOfEight(const char* text) {
    if constexpr (std::endian::native != std::endian::little) {
        std::size_t i = 0;
        while (i < 8 && !SpecialBytes[static_cast<unsigned char>(text[i])]) {
            ++i;
        }
        return i;
    }
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    std::uint64_t word = 0;
    // Reads exactly eight bytes, so the caller must have that many left; memcpy allows any
    // alignment.
    std::memcpy(&word, text, 8);
    // Subtracting one from a zero byte borrows and sets its top bit; masking with ~v drops bytes
    // whose top bit was set already.
    const auto zeroBytes = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    // XOR with a repeated character turns each match into a zero byte, so one test serves them
    // all. Bytes from 0x80 up are marked by their own top bit.
    const std::uint64_t marks = zeroBytes(word) | zeroBytes(word ^ (ones * ',')) | zeroBytes(word ^ (ones * '"')) |
                                zeroBytes(word ^ (ones * '\r')) | (word & highs);
    // In "12.5,7.1" the comma is byte 4, its mark is bit 39, and 39 / 8 gives 4. With no mark,
    // countr_zero gives 64 and the result is 8.
    return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
}

CsvSplit Fault(std::size_t line, std::size_t column, std::string reason) {
    CsvSplit split;
    split.Error = CsvError{line, column, std::move(reason)};
    return split;
}

}  // namespace

// An empty record gives one empty field. The record 1.5,"a""b" gives 1.5 at column 1 and a""b at
// column 5, the latter with HasEscapes set. After an error, fields still holds those split before
// it.
CsvSplit SplitCsvRecord(std::string_view record, std::size_t firstLine, std::vector<CsvField>& fields) {
    fields.clear();
    CsvSplit split;
    std::size_t line = firstLine;
    std::size_t lineStart = 0;   // offset of the current line's first byte
    std::size_t at = 0;
    const std::size_t size = record.size();
    // Columns are counted in bytes from 1, so a character of several bytes advances the column by
    // more than one.
    const auto columnOf = [&](std::size_t offset) { return offset - lineStart + 1; };
    // The character at offset is no text: the reason.
    const auto textFault = [&](std::size_t offset) {
        return Fault(line, columnOf(offset), TextFaultReason(static_cast<unsigned char>(record[offset])));
    };
    while (true) {
        CsvField field;
        field.Line = line;
        field.Column = columnOf(at);
        if (at < size && record[at] == '"') {
            const std::size_t open = at;
            const std::size_t begin = ++at;
            while (true) {
                if (at >= size) {
                    // Reported where the field opens, since the end of the record says nothing
                    // about which quote was left open.
                    return Fault(field.Line, field.Column, "quoted field not closed");
                }
                const char c = record[at];
                if (c == '"') {
                    if (at + 1 < size && record[at + 1] == '"') {
                        field.HasEscapes = true;
                        at += 2;
                        continue;
                    }
                    break;
                }
                // Later columns count from the new line, so its start moves along with the line
                // number.
                if (c == '\n') {
                    ++line;
                    lineStart = at + 1;
                    ++split.LineBreaks;
                }
                const std::size_t length = TextCharLength(record, at);
                if (length == 0) {
                    return textFault(at);
                }
                at += length;
            }
            field.Raw = record.substr(begin, at - begin);
            ++at;   // the closing quote
            while (at < size && (record[at] == ' ' || record[at] == '\t')) {
                ++at;
            }
            if (at < size && record[at] != ',') {
                if (TextCharLength(record, at) == 0) {
                    return textFault(at);
                }
                return Fault(line, columnOf(at),
                             "unexpected text after the closing quote of the field opened at column " +
                                 std::to_string(columnOf(open)) + " (a quote inside a quoted field is written twice)");
            }
        } else {
            std::size_t end = at;
            while (true) {
                while (end + 8 <= size) {
                    const std::size_t first = FirstSpecialOfEight(record.data() + end);
                    end += first;
                    if (first < 8) {
                        break;
                    }
                }
                // Handles the last seven bytes or fewer. If the loop above stopped at a special
                // byte, this one stops there at once.
                if (end + 8 > size) {
                    while (end < size && !SpecialBytes[static_cast<unsigned char>(record[end])]) {
                        ++end;
                    }
                }
                if (end >= size || record[end] == ',') {
                    break;
                }
                const auto byte = static_cast<unsigned char>(record[end]);
                if (byte == '"') {
                    return Fault(line, columnOf(end),
                                 "quote inside an unquoted field (quote the whole field and double the quote)");
                }
                if (byte == '\r') {
                    return Fault(line, columnOf(end), "carriage return inside a line: lines must end in LF or CRLF");
                }
                // A valid character of several bytes is stepped over whole and the scan goes on in
                // the same field.
                const std::size_t length = TextCharLength(record, end);
                if (length == 0) {
                    return textFault(end);
                }
                end += length;
            }
            field.Raw = record.substr(at, end - at);
            at = end;
        }
        fields.push_back(field);
        // Tested before the comma is skipped, so a record ending in a comma goes round once more
        // and gets a last, empty field.
        if (at >= size) {
            return split;
        }
        ++at;   // the comma
    }
}
