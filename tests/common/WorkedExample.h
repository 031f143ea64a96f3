// The worked example: four bars and the ASI plotted for them, kept once in tests/data/worked-example.csv
// (Date, Open, High, Low, Close, ASI), which barhost reads as it stands.
#pragma once

#include "BarRecord.h"

#include <string>
#include <vector>

struct WorkedExample {
    std::string File;             // the data file's path
    std::vector<BarRecord> Bars;  // Time 0
    std::vector<double> Totals;   // the ASI of each bar
};

const WorkedExample& TheWorkedExample();
