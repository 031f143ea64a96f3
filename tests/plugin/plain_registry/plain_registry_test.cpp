// The plug-in's layers built against a record whose series registry is a plain
// std::map<std::string, std::int16_t> with the standard comparison (SYSFUNCS_PLAIN_SERIES_INDEX), as a
// host's own declarations may give it: the plug-in's code relies on the order of the keys alone, not on
// the record's comparator.
#include "support/SampleData.h"

#include "plugin/Execute.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <type_traits>

static_assert(std::is_same_v<CSeriesIndex, std::map<std::string, std::int16_t>>);

namespace {

class PlainRegistryGoldenValues : public testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(PlainRegistryGoldenValues, FullPassBarByBarAndChunksMatchBitForBit) {
    ExpectGoldenValues(GetParam(), Execute);
}

INSTANTIATE_TEST_SUITE_P(SampleData, PlainRegistryGoldenValues, testing::Values("ttrc", "msft"));
