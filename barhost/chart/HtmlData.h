// The HTML chart's data: the blocks of it that the page carries (see CompactData.h for their forms)
// and the JSON that tells the page's script which forms they take.
#pragma once

#include <string>
#include <vector>

#include "chart/ChartData.h"
#include "chart/HtmlDataBlocks.h"

namespace chart {

struct HtmlData {
    std::vector<Block> Blocks;
    // {"time": ..., "prices": ..., "series": [...]}: per array its block's id and form.
    std::string Forms;
};

// The blocks read data as they are written: it must outlive them. Throws std::invalid_argument when
// ClockTimes is neither empty nor one per bar.
HtmlData MakeHtmlData(const ChartData& data);

}  // namespace chart
