// Finding the price and time columns of a header by name: the names exports use, or those the user
// gave (--columns).
#pragma once

#include "CsvError.h"
#include "CsvTokenizer.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>

// Header names the user gave; empty ones are found by the usual names.
struct ColumnNames {
    std::string Time;
    std::string Open;
    std::string High;
    std::string Low;
    std::string Close;
};

// "time=Gmt time,close=Last" into names; the error says what is wrong.
std::optional<std::string> ParseColumnNames(std::string_view text, ColumnNames& names);

struct CsvColumns {
    std::size_t FieldCount = 0;
    std::size_t Open = 0;
    std::size_t High = 0;
    std::size_t Low = 0;
    std::size_t Close = 0;
    std::optional<std::size_t> Time;        // a date or date-time; the date of a Date + Time pair
    std::optional<std::size_t> TimeOfDay;   // the Time of a Date + Time pair
    std::string TimeHeader;                 // as written
    std::string TimeOfDayHeader;
};

struct ColumnMapping {
    std::optional<CsvColumns> Columns;
    std::optional<CsvError> Error;
    std::string Warning;   // for a header without a time column
};

// Names match in any case, blanks around them, a <...> around them and trailing * ignored.
// A required column that is missing, or a column that is used and named twice, is an error.
ColumnMapping MapColumns(std::span<const CsvTokenField> header, std::size_t line, const ColumnNames& names);
