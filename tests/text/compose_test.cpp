// Letters and their combining marks composed as NFC composes them; everything else as it was.
#include <text/Compose.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ComposeTest, LatinLettersWithTheirMarks) {
    const std::pair<std::string, std::string> cases[] = {
        {"Ero\xCC\x88"
         "ffnung",
         "Er\xC3\xB6"
         "ffnung"},                                   // o and a diaeresis
        {"e\xCC\x81t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},  // decomposed and composed in one name
        {"A\xCC\x8A", "\xC3\x85"},                    // A and a ring above
        {"a\xCC\xA3\xCC\x82", "\xE1\xBA\xAD"},        // two marks, one after the other
        {"\xCC\x88o", "\xCC\x88o"},                   // a mark with no letter before it
        {"q\xCC\x88", "q\xCC\x88"},                   // a pair with no composed letter
        {"Close \xFF", "Close \xFF"},                 // a byte that is not UTF-8
        {"\xE6\x97\xA5\xE4\xBB\x98", "\xE6\x97\xA5\xE4\xBB\x98"},
    };
    for (const auto& [given, composed] : cases) {
        EXPECT_EQ(text::ComposeLatin(given), composed) << given;
    }
}

}  // namespace
