// Prices that stand alone: a bar's high far above the rest of it and the highs beside it, or its low
// far below, as a misplaced decimal point or a stray tick writes one. A whole bar far from both of
// its neighbours the reader already warns of; a lone high or low of a billion it reads as it stands,
// and it stretches the charts' price scale until every other bar lies flat.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "chart/ChartData.h"

namespace chart {

struct LoneExtreme {
    std::size_t Bar = 0;
    bool High = true;  // else the low
    double Price = 0;
};

// Of positive prices: a high more than FarFactor times the greatest of its bar's open and close and
// the highs of the bars beside it, or a low below their least by that factor.
std::vector<LoneExtreme> LoneExtremes(std::span<const BarRecord> bars);

// What the charts say of them (lone: LoneExtremes(data.Bars)), naming the first few by their times;
// empty where there is none.
std::string LoneExtremesNote(const ChartData& data, const std::vector<LoneExtreme>& lone);
std::string LoneExtremesNote(const ChartData& data);

}  // namespace chart
