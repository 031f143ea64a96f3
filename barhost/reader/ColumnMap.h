// Finding the price and time columns of a header by name: the names exports use, or those the user
// gave (--columns).
#pragma once

#include "reader/CsvError.h"
#include "reader/CsvTokenizer.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Header names the user gave; empty ones are found by the usual names.
struct ColumnNames {
    std::string Time;
    std::string Open;
    std::string High;
    std::string Low;
    std::string Close;
};

struct CsvColumns {
    std::size_t FieldCount = 0;
    std::size_t Open = 0;
    std::size_t High = 0;
    std::size_t Low = 0;
    std::size_t Close = 0;
    std::optional<std::size_t> Time;       // a date or date-time; the date of a Date + Time pair
    std::optional<std::size_t> TimeOfDay;  // the Time of a Date + Time pair
    std::string TimeHeader;                // as written
    std::string TimeOfDayHeader;
};

struct ColumnMapping {
    std::optional<CsvColumns> Columns;
    std::optional<CsvError> Error;
    bool MissingPrices = false;    // the error: price columns the header does not name
    bool NamesNothing = false;     // nor any other column barhost knows: it may be no header at all
    std::vector<CsvReason> Notes;  // a header without a time column, a column taken over another
};

// The name as it is compared: lower case, composed (NFC), without blanks, <...>, trailing asterisks
// or a byte order mark before it.
std::string NormalName(std::string_view name);

// Names match in any case, blanks around them, a <...> around them and trailing * ignored.
// A required column that is missing, or a column that is used and named twice, is an error.
// A name that is not UTF-8 is also found by its reading in Windows-1252 (Latin-1), as --columns
// writes it.
ColumnMapping MapColumns(std::span<const CsvTokenField> header, std::size_t line, const ColumnNames& names);

// The header's names as they are compared, and whether a row repeats them (two files pasted together).
std::vector<std::string> HeaderNames(std::span<const CsvTokenField> header);
bool IsHeaderAgain(std::span<const CsvTokenField> row, std::span<const std::string> header);
