// UTF-8 decoding: every kind of well-formed sequence, and each way a sequence can be malformed.
#include <string_view>

#include <gtest/gtest.h>

#include <text/Utf8.h>

namespace {

TEST(DecodeUtf8, WellFormedAndMalformedSequences) {
    struct Case {
        std::string_view bytes;
        char32_t code;
        std::size_t length;  // 0: malformed
    };
    using namespace std::string_view_literals;
    for (const Case& c : {
             Case{"A"sv, U'A', 1},
             Case{"\0x"sv, 0, 1},  // NUL is a character; whether it is allowed is the caller's rule
             Case{"\x7F"sv, 0x7F, 1},
             Case{"\xC2\x80"sv, 0x80, 2},   // lowest two-byte
             Case{"\xC3\xA9t"sv, 0xE9, 2},  // é, followed by more text
             Case{"\xDF\xBF"sv, 0x7FF, 2},
             Case{"\xE0\xA0\x80"sv, 0x800, 3},         // lowest three-byte
             Case{"\xE2\x88\x92"sv, 0x2212, 3},        // minus sign
             Case{"\xEF\xBF\xBF"sv, 0xFFFF, 3},        // a non-character is still well-formed
             Case{"\xF0\x90\x80\x80"sv, 0x10000, 4},   // lowest four-byte
             Case{"\xF4\x8F\xBF\xBF"sv, 0x10FFFF, 4},  // highest code point
             Case{"\x80"sv, 0, 0},                     // lone continuation byte
             Case{"\xC0\x80"sv, 0, 0},                 // overlong NUL
             Case{"\xC1\xBF"sv, 0, 0},                 // overlong
             Case{"\xE0\x9F\xBF"sv, 0, 0},             // overlong three-byte
             Case{"\xF0\x8F\xBF\xBF"sv, 0, 0},         // overlong four-byte
             Case{"\xED\xA0\x80"sv, 0, 0},             // surrogate U+D800
             Case{"\xED\x9F\xBF"sv, 0xD7FF, 3},        // just below the surrogates
             Case{"\xF4\x90\x80\x80"sv, 0, 0},         // past U+10FFFF
             Case{"\xF5\x80\x80\x80"sv, 0, 0},
             Case{"\xFF"sv, 0, 0},
             Case{"\xC3"sv, 0, 0},  // truncated at the end of the text
             Case{"\xE2\x88"sv, 0, 0},
             Case{"\xE2\x88x"sv, 0, 0},  // a continuation byte missing
             Case{"\xF0\x90\x80("sv, 0, 0},
         }) {
        const text::Utf8Char decoded = text::DecodeUtf8(c.bytes, 0);
        EXPECT_EQ(decoded.Length, c.length) << testing::PrintToString(c.bytes);
        EXPECT_EQ(text::Utf8Length(c.bytes, 0), c.length) << testing::PrintToString(c.bytes);
        if (c.length != 0) {
            EXPECT_EQ(static_cast<std::uint32_t>(decoded.Code), static_cast<std::uint32_t>(c.code))
                << testing::PrintToString(c.bytes);
        }
    }
}

TEST(DecodeUtf8, ReadsAtAnOffsetWithoutLookingPastTheEnd) {
    // The view ends inside the sequence, though the bytes behind it would complete it.
    const std::string_view whole = "ab\xE2\x88\x92";
    EXPECT_EQ(text::DecodeUtf8(whole, 2).Length, 3u);
    EXPECT_EQ(text::DecodeUtf8(whole.substr(0, 4), 2).Length, 0u);
}

TEST(Utf8CutBefore, NeverSplitsACharacter) {
    const std::string_view s = "a\xC3\xA9\xE2\x88\x92z";  // a é − z
    struct Case {
        std::size_t at, cut;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 3}, Case{4, 3}, Case{5, 3}, Case{6, 6},
                          Case{7, 7}, Case{99, 7}}) {
        EXPECT_EQ(text::Utf8CutBefore(s, c.at), c.cut) << c.at;
    }
}

}  // namespace
