// What is wrong with an input, and where.
#pragma once

#include "reader/CsvReason.h"

#include <cstddef>
#include <string>
#include <string_view>

// 1-based line and byte column.
struct CsvError {
    std::size_t Line = 0;
    std::size_t Column = 0;
    CsvReason Reason;
    friend bool operator==(const CsvError&, const CsvError&) = default;
};

// "source:line:column: reason", the form compilers use, so that editors can jump to it; the reason
// in barhost's words.
std::string FormatCsvError(std::string_view source, const CsvError& error);
