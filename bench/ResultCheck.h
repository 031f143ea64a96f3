// Whether the plug-in's pass and the limit's pass produced the same doubles, bit for bit.
#pragma once

#include "LimitLoop.h"

#include "CQWBaseData.h"

#include <string>

// Empty when the record's three series and its "ASI" plot hold exactly the limit's swing indexes
// and totals for every bar; otherwise a description of the first difference.
std::string CompareWithLimit(const CQWBaseData& record, const LimitSeries& limit);
