// The bundled sample data against golden values computed independently, through the plug-in file as
// a host loads it. Every build type runs this same test, so Debug, Release and sanitizer builds are
// shown to agree.
#include "support/LoadedPlugin.h"
#include "support/SampleData.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class GoldenValues : public testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(GoldenValues, FullPassBarByBarAndChunksMatchBitForBit) {
    const LoadedPlugin plugin;
    ExpectGoldenValues(GetParam(), plugin.Entry());
}

INSTANTIATE_TEST_SUITE_P(SampleData, GoldenValues, testing::Values("ttrc", "msft"));
