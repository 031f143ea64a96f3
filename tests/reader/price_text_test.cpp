// The quick reading of plain decimals gives the very double from_chars gives, bit for bit, and
// leaves every other text to the general reading.
#include <reader/PriceText.h>

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>

namespace {

// Gives the reference value. from_chars stops where the number ends, so end is compared with the
// end of the text: "1x" would read as 1 without an error. Both checks let the test go on, and the
// value is returned either way.
double FromChars(const std::string& text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(error, std::errc()) << text;
    EXPECT_EQ(end, text.data() + text.size()) << text;
    return value;
}

// The bits are compared because == calls -0.0 and 0.0 equal, so a sign lost from "-0" would go
// unseen. A failed ASSERT_TRUE leaves only this function: the caller's loop goes on with its next
// text.
void ExpectSameAsFromChars(const std::string& text) {
    double quick = 0.0;
    ASSERT_TRUE(ReadPlainDecimal(text, quick)) << text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(quick), std::bit_cast<std::uint64_t>(FromChars(text))) << text;
}

TEST(PlainDecimal, IsTheDoubleFromCharsGives) {
    for (const char* text : {"0",
                             "-0",
                             "0.0",
                             "-0.000",
                             "1",
                             "1.",
                             ".5",
                             "-.5",
                             "100.64",
                             "99.98",
                             "0.1",
                             "0.3",
                             "2.675",
                             "1.005",
                             "123456.789",
                             "0.0000000000000000000001",
                             "9007199254740991",
                             "900719925474099.1",
                             "9.007199254740991",
                             "4503599627370497",
                             "0.0000000000000000000009",
                             "0000000000000000000000000001",
                             "-123456789012.3456"}) {
        ExpectSameAsFromChars(text);
    }
    // Mantissas of every length up to 2^53, with 0 to 22 digits after the point.
    std::mt19937_64 random(20240301);
    for (int i = 0; i < 200000; ++i) {
        // The shift is 11 to 63 places, which leaves 53 down to 1 of the 64 bits: no mantissa
        // passes 2^53 - 1, and short ones come up too.
        const std::uint64_t mantissa = random() >> (11 + random() % 53);
        std::string digits = std::to_string(mantissa);
        const auto decimals = static_cast<std::size_t>(random() % 23);
        // Zeros go in front until one digit is left before the point: "5" with 3 decimals becomes
        // "0005", then "0.005" below.
        if (digits.size() <= decimals) {
            digits.insert(0, decimals - digits.size() + 1, '0');
        }
        if (decimals > 0) {
            digits.insert(digits.size() - decimals, 1, '.');
        }
        ExpectSameAsFromChars(random() % 2 == 0 ? digits : "-" + digits);
    }
}

TEST(PlainDecimal, LeavesEverythingElseToTheGeneralReading) {
    // Some of these are numbers just past the limits: 9007199254740992 is 2^53, refused with a
    // point among its digits as well, and the long fraction has one digit more than the 22 allowed
    // after the point.
    for (const char* text : {"",
                             "-",
                             ".",
                             "-.",
                             "+1",
                             "1e5",
                             "1.5E-3",
                             "1..5",
                             "1.2.3",
                             "1,5",
                             " 1",
                             "1 ",
                             "0x10",
                             "inf",
                             "nan",
                             "9007199254740992",
                             "90071992547409.92",
                             "12345678901234567890",
                             "0.00000000000000000000001",
                             "1-"}) {
        double value = 0.0;
        EXPECT_FALSE(ReadPlainDecimal(text, value)) << text;
    }
}

}  // namespace
