// Series keys and instance paths: the path followed directly by the suffix, byte for byte, for an
// empty path, a short one and one too long for a string's inline storage.
#include "runtime/InstancePath.h"

#include <gtest/gtest.h>

#include <string>

TEST(InstancePath, WithSuffixIsThePathFollowedByTheSuffix) {
    const std::string longPath = "/s_ASI,2/s_Outer,17/s_Inner,4/s_Deep,99";
    const struct {
        std::string Path;
        const char* Suffix;
    } cases[] = {
        {"", "/v1"},
        {"", "/s_ASI,3"},
        {"/s_ASI,2", "/v1"},
        {longPath, "/v1"},
        {std::string("/s_\0x,2", 7), "/v1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path + " + " + c.Suffix);
        EXPECT_EQ(WithSuffix(c.Path, c.Suffix), c.Path + c.Suffix);
    }
}
