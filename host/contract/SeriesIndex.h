// The series registry: series key to slot (CQWBaseData::SeriesIndex).
//
// Rule: keys are ordered as std::less<std::string> orders them, byte by byte as unsigned char, a key
// before every longer key that starts with it; a host that walks the registry sees the order of a
// plain std::map<std::string, std::int16_t>. The comparator is the record's choice, for speed
// (detail/KeyCompare.h); a plug-in relies on nothing but the rule, and builds against a plain map as
// well (SYSFUNCS_PLAIN_SERIES_INDEX, which CI builds the plug-in's layers with).
#pragma once

#include "detail/KeyCompare.h"

#include <cstdint>
#include <map>
#include <string>

#if defined(SYSFUNCS_PLAIN_SERIES_INDEX)
using CSeriesIndex = std::map<std::string, std::int16_t>;
#else
using CSeriesIndex = std::map<std::string, std::int16_t, CSeriesKeyLess>;
#endif
