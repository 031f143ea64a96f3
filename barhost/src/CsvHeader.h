// Finding the price and time columns of a CSV header by name.
#pragma once

#include "CsvFields.h"
#include "CsvReader.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct CsvColumns {
    std::size_t FieldCount = 0;
    std::size_t Open = 0;
    std::size_t High = 0;
    std::size_t Low = 0;
    std::size_t Close = 0;
    std::optional<std::size_t> Time;        // a date or date-time; the date of a Date + Time pair
    std::optional<std::size_t> TimeOfDay;   // the Time of a Date + Time pair
    std::string TimeHeader;
};

struct CsvHeaderParse {
    std::optional<CsvColumns> Columns;
    std::optional<CsvError> Error;
};

// Names match case-insensitively, blanks around them ignored. A required column that is missing, or
// a column that is used and named twice, is an error.
CsvHeaderParse ParseCsvHeader(const std::vector<CsvField>& fields, std::size_t line);
