// The options that say how an input is laid out, in one table: the name of each on barhost's command
// line and as a keyword of Python's read_bars, the kind of value it takes, and the parsing and checks
// of that value. barhost's command line and read_bars both build a CsvReadOptions through it.
#pragma once

#include "reader/CsvReader.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class OptionKind : std::uint8_t {
    Flag,   // on or off: --decimal-comma, decimal_comma=True
    Count,  // a whole number: --skip-lines 3, skip_lines=3
    Text,   // --delimiter ';', delimiter=';'
};

struct ReadingOptionRule {
    ReadingOption Option;
    std::string_view CommandLine;  // "--decimal-comma"
    std::string_view Keyword;      // "decimal_comma"
    OptionKind Kind;
};

// Every reading option, in the order barhost's help lists them.
std::span<const ReadingOptionRule> ReadingOptionRules();
const ReadingOptionRule& RuleOf(ReadingOption option);
// The option of a command-line name ("--thousands") or of a keyword ("thousands"); null for none.
const ReadingOptionRule* FindCommandLineOption(std::string_view name);
const ReadingOptionRule* FindKeyword(std::string_view keyword);

// What is wrong with an option's value.
using OptionProblem = std::optional<CsvReason>;

// A value for an option that is not a flag, as text (a Count in decimal digits); what is wrong with
// it otherwise.
OptionProblem SetReadingOption(CsvReadOptions& options, ReadingOption option, std::string_view value);
// A flag turned on or off.
void SetReadingFlag(CsvReadOptions& options, ReadingOption option, bool on);
// One column named, as read_bars takes them (columns={"close": "Settle"}): key is time, open, high,
// low or close. A key named twice, or one name for two keys, is an error.
OptionProblem SetColumnName(ColumnNames& names, std::string_view key, std::string_view name);
// "time=Gmt time,close=Last" (the value of --columns) into names; a name with a comma in double
// quotes (close="Close, USD"), a quote in it doubled.
OptionProblem ParseColumnNames(std::string_view text, ColumnNames& names);
// The checks of the options together, once all are set: a decimal comma and a thousands comma.
OptionProblem CheckReadingOptions(const CsvReadOptions& options);
