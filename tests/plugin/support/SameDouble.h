// Bitwise equality of doubles: also tells -0.0 from 0.0 and compares NaNs by payload.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#define EXPECT_SAME_DOUBLE(actual, expected)                                                                 \
    EXPECT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(actual)),                                     \
              std::bit_cast<std::uint64_t>(static_cast<double>(expected)))                                   \
        << "actual " << (actual) << ", expected " << (expected)
