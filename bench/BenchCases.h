// The benchmark cases and the bar counts they run on.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr std::string_view CaseLimit = "limit";
inline constexpr std::string_view CaseFullFresh = "full_recompute/fresh";
inline constexpr std::string_view CaseFullFilled = "full_recompute/filled";
inline constexpr std::string_view CaseLastBar = "last_bar/filled";
inline constexpr std::string_view CaseAppend = "last_bar/append_one";

// Full recomputes and the limit.
inline constexpr std::array<std::int64_t, 4> BarCounts = {1'000, 100'000, 1'000'000, 10'000'000};

// Last-bar updates: history lengths.
inline constexpr std::array<std::int64_t, 2> LastBarCounts = {1'000, 1'000'000};
