// The reader's reasons in the words of Python's read_bars: each option as its keyword with a Python
// value (decimal_comma=True, thousands=',', columns={'close': 'Settle'}), so that a hint can be pasted
// into the call as it stands.
#pragma once

#include <reader/CsvReason.h>

#include <string>

std::string KeywordText(const CsvReason& reason);
