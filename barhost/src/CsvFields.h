// Splitting one CSV record into its fields (RFC 4180 quoting).
#pragma once

#include "CsvReader.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CsvField {
    std::string_view Raw;      // the text; for a quoted field the text between the quotes
    std::size_t Line = 0;      // where the field starts
    std::size_t Column = 0;
    bool HasEscapes = false;   // a quoted field that holds doubled quotes
};

struct CsvSplit {
    std::optional<CsvError> Error;
    std::size_t LineBreaks = 0;   // line endings inside quoted fields
};

// Splits a whole record, its line ending removed, that starts at column 1 of firstLine, and checks
// that it is text (no NUL, valid UTF-8). A field is quoted when its first byte is a quote; inside it a
// doubled quote stands for one and line endings and commas are text. Blanks may follow the closing
// quote; anything else there is an error, and so is a quote inside an unquoted field or a carriage
// return that ends no line. The first problem, in the order of the text, is the one reported.
CsvSplit SplitCsvRecord(std::string_view record, std::size_t firstLine, std::vector<CsvField>& fields);

// The field's value, its doubled quotes undone (into scratch, when it has any).
inline std::string_view FieldValue(const CsvField& field, std::string& scratch) {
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
