#pragma once

#include "CQWBaseData.h"

#include <cstdint>

// Bar count of the primary stream (stream 0 of group 0): the bars Execute walks and the storage a new
// series reserves. 0 when the record has no such stream; counts beyond the range of int32 are taken as
// its maximum.
std::int32_t PrimaryBarCount(const CQWBaseData& record);
