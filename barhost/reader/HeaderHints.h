// What a first line that is no header says about the file, for a message that names the option
// that helps: data where names should be (--header), a spreadsheet's "sep=;" line, a separator
// given that the header does not have (--delimiter).
#pragma once

#include "reader/CsvTokenizer.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>

// The separator a spreadsheet's first line "sep=;" names, when the record is one (split by delimiter).
std::optional<char> SeparatorLine(std::span<const CsvTokenField> fields, char delimiter);

// Whether a record holds a row of prices rather than names: at least four of its fields are numbers
// or times.
bool LooksLikeData(std::span<const CsvTokenField> fields);

// A header line for a row of so many fields, the first a time or not, for a hint.
std::string HeaderExample(std::span<const CsvTokenField> fields);

// The separator a one-field line has in place of the one given (a comma, tab, semicolon or pipe).
std::optional<char> OtherSeparator(std::span<const CsvTokenField> fields, char given);

// The record's one field cut at another separator, for a header sought below lines that set the
// separator picked wrongly. Views into the field's text.
std::vector<CsvTokenField> SplitAt(const CsvTokenField& field, char separator);

// "semicolon" for ';', and so on.
std::string SeparatorName(char c);
