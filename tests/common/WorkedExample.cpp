/*
 * Parses the worked example's data file on the first request and keeps that one copy for the rest
 * of the run, handing it out by reference.
 */
#include "common/WorkedExample.h"

#include "common/TestFiles.h"

namespace {

WorkedExample Load() {
    WorkedExample example;
    example.File = ASI_TEST_DATA_DIR "/worked-example.csv";
    // Column 0 is left unread; a row with too few fields throws.
    for (const std::vector<std::string>& row : ReadRows(example.File)) {
        example.Bars.push_back(BarRecord{ParseDouble(row.at(1)), ParseDouble(row.at(2)),
                                         ParseDouble(row.at(3)), ParseDouble(row.at(4)), 0});
        example.Totals.push_back(ParseDouble(row.at(5)));
    }
    return example;
}

}  // namespace

const WorkedExample& TheWorkedExample() {
    static const WorkedExample example = Load();
    return example;
}
