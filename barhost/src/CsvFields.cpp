#include "CsvFields.h"

#include <cstring>

namespace {

CsvSplit Fault(std::size_t line, std::size_t column, std::string reason) {
    CsvSplit split;
    split.Error = CsvError{line, column, std::move(reason)};
    return split;
}

}  // namespace

CsvSplit SplitCsvRecord(std::string_view record, std::size_t firstLine, std::vector<CsvField>& fields) {
    fields.clear();
    CsvSplit split;
    std::size_t line = firstLine;
    std::size_t lineStart = 0;   // offset of the current line's first byte
    std::size_t at = 0;
    const std::size_t size = record.size();
    const auto columnOf = [&](std::size_t offset) { return offset - lineStart + 1; };
    while (true) {
        CsvField field;
        field.Line = line;
        field.Column = columnOf(at);
        if (at < size && record[at] == '"') {
            const std::size_t open = at;
            const std::size_t begin = ++at;
            while (true) {
                if (at >= size) {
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
                if (c == '\n') {
                    ++line;
                    lineStart = at + 1;
                    ++split.LineBreaks;
                }
                ++at;
            }
            field.Raw = record.substr(begin, at - begin);
            ++at;   // the closing quote
            while (at < size && (record[at] == ' ' || record[at] == '\t')) {
                ++at;
            }
            if (at < size && record[at] != ',') {
                return Fault(line, columnOf(at),
                             "unexpected text after the closing quote of the field opened at column " +
                                 std::to_string(columnOf(open)) + " (a quote inside a quoted field is written twice)");
            }
        } else {
            const char* comma =
                at < size ? static_cast<const char*>(std::memchr(record.data() + at, ',', size - at)) : nullptr;
            const std::size_t end = comma != nullptr ? static_cast<std::size_t>(comma - record.data()) : size;
            field.Raw = record.substr(at, end - at);
            if (const std::size_t quote = field.Raw.find('"'); quote != std::string_view::npos) {
                return Fault(line, columnOf(at + quote),
                             "quote inside an unquoted field (quote the whole field and double the quote)");
            }
            if (const std::size_t cr = field.Raw.find('\r'); cr != std::string_view::npos) {
                return Fault(line, columnOf(at + cr),
                             "carriage return inside a line: lines must end in LF or CRLF");
            }
            at = end;
        }
        fields.push_back(field);
        if (at >= size) {
            return split;
        }
        ++at;   // the comma
    }
}

std::string_view FieldValue(const CsvField& field, std::string& scratch) {
    if (!field.HasEscapes) {
        return field.Raw;
    }
    scratch.clear();
    for (std::size_t i = 0; i < field.Raw.size(); ++i) {
        scratch += field.Raw[i];
        if (field.Raw[i] == '"') {
            ++i;   // the second quote of the pair
        }
    }
    return scratch;
}
