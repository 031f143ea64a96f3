// The registry's own key order must be exactly the standard string order: hosts walk the registry,
// and a key the order misplaces is a series the plug-in never finds again.
#include "SeriesIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Every string of up to four bytes over an alphabet with the bytes where signed and unsigned char
// part, and the ends of the byte range.
std::vector<std::string> ShortKeys() {
    const std::string alphabet{'\0', '\x01', 'a', '\x7f', '\x80', '\xff'};
    std::vector<std::string> keys{""};
    for (std::size_t from = 0, length = 1; length <= 4; ++length) {
        const std::size_t to = keys.size();
        for (std::size_t i = from; i < to; ++i) {
            for (const char c : alphabet) {
                keys.push_back(keys[i] + c);
            }
        }
        from = to;
    }
    return keys;
}

TEST(SeriesKeyOrder, OrdersEveryShortKeyAsTheStandardStringOrder) {
    const std::vector<std::string> keys = ShortKeys();
    const CSeriesKeyLess less;
    std::size_t wrong = 0;
    for (const std::string& a : keys) {
        for (const std::string& b : keys) {
            wrong += less(a, b) != (a < b);
        }
    }
    EXPECT_EQ(wrong, 0u);
}

// Long keys that share prefixes of every length and part at one byte, the lengths around each word
// boundary the comparison uses.
TEST(SeriesKeyOrder, OrdersLongKeysThatDifferAnywhereAsTheStandardStringOrder) {
    std::mt19937 random(20261224);
    const CSeriesKeyLess less;
    for (int round = 0; round < 200000; ++round) {
        std::string a(random() % 41, '\0');
        for (char& c : a) {
            c = static_cast<char>(random() % 4 == 0 ? random() : '/' + random() % 3);
        }
        std::string b = a.substr(0, random() % (a.size() + 1));
        if (random() % 2 == 0 && !b.empty()) {
            b[random() % b.size()] ^= static_cast<char>(1 << (random() % 8));
        }
        while (random() % 3 != 0) {
            b += static_cast<char>(random());
        }
        ASSERT_EQ(less(a, b), a < b) << "a of " << a.size() << " bytes, b of " << b.size();
        ASSERT_EQ(less(b, a), b < a) << "a of " << a.size() << " bytes, b of " << b.size();
    }
}

TEST(SeriesKeyOrder, RegistryWalksAndFindsAsAPlainMap) {
    const std::vector<std::string> keys = {
        "/v1", "/s_ASI,3", "/s_ASI,2/v1", "", "/s_ASI,2", "/s_ASI,2/v1/x", "\x80/v1", "/V1", "/s_ASI,20/v1"};
    CSeriesIndex registry;
    std::map<std::string, std::int16_t> plain;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        registry.emplace(keys[i], static_cast<std::int16_t>(i));
        plain.emplace(keys[i], static_cast<std::int16_t>(i));
    }
    EXPECT_TRUE(std::equal(registry.begin(), registry.end(), plain.begin(), plain.end()));
    for (const std::string& key : keys) {
        const auto found = registry.find(std::string_view(key));
        ASSERT_NE(found, registry.end()) << key;
        EXPECT_EQ(found->first, key);
    }
    EXPECT_EQ(registry.find(std::string_view("/s_ASI")), registry.end());
}

}  // namespace
