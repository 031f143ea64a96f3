// ASCII case: A-Z only, so UTF-8 and other bytes pass through unchanged.
#include <string_view>

#include <gtest/gtest.h>

#include <text/Ascii.h>

namespace {

TEST(Ascii, LowerCasesOnlyAToZ) {
    struct Case {
        std::string_view in, lower;
    };
    for (const Case& c :
         {Case{"", ""}, Case{"Close", "close"}, Case{"<DATE>", "<date>"}, Case{"Gmt Time", "gmt time"},
          Case{"@[`{", "@[`{"}, Case{"AZaz09", "azaz09"}, Case{"\xC3\x89T\xC3\x89", "\xC3\x89t\xC3\x89"}}) {
        EXPECT_EQ(text::AsciiLower(c.in), c.lower) << c.in;
        EXPECT_TRUE(text::EqualsIgnoringAsciiCase(c.in, c.lower)) << c.in;
    }
    EXPECT_FALSE(text::EqualsIgnoringAsciiCase("close", "closes"));
    EXPECT_FALSE(text::EqualsIgnoringAsciiCase("[", "{"));  // 0x5B and 0x7B differ by the case bit only
    static_assert(text::EqualsIgnoringAsciiCase("ADJ CLOSE", "adj close"));
}

}  // namespace
