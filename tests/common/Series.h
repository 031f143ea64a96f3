// The ASI formula's series in a record's registry, found by key rather than by slot number.
#pragma once

#include "CQWBaseData.h"

#include <string_view>
#include <vector>

inline constexpr std::string_view SwingIndexKey = "/v1";
inline constexpr std::string_view SumArgumentKey = "/s_ASI,3";
inline constexpr std::string_view RunningTotalKey = "/s_ASI,2/v1";

// The values of the series under key; throws std::out_of_range when the record has none.
const std::vector<double>& SeriesOf(const CQWBaseData& record, std::string_view key);
std::vector<double>& SeriesOf(CQWBaseData& record, std::string_view key);
