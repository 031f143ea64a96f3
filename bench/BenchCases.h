// The benchmark cases and the bar counts they run on.
#pragma once

#include "LimitLoop.h"

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr std::string_view CaseLimit = "limit";
inline constexpr std::string_view CaseLimitBranchFree = "limit_branch_free";
inline constexpr std::string_view CaseLimitVector = "limit_vectorised";
inline constexpr std::string_view CaseFullFresh = "full_recompute/fresh";
inline constexpr std::string_view CaseFullFilled = "full_recompute/filled";
inline constexpr std::string_view CaseLastBar = "last_bar/filled";
inline constexpr std::string_view CaseAppend = "last_bar/append_one";

// The three floors of LimitLoop.h, each a case of its own; CaseLimit is the one the targets are
// stated against.
struct LimitVersion {
    std::string_view Case;
    void (*Pass)(const std::vector<BarRecord>& bars, LimitSeries& series);
};
inline constexpr std::array<LimitVersion, 3> LimitVersions = {{
    {CaseLimit, LimitPass},
    {CaseLimitBranchFree, LimitBranchFreePass},
    {CaseLimitVector, LimitVectorPass},
}};

// Full recomputes and the limits.
inline constexpr std::array<std::int64_t, 4> BarCounts = {1'000, 100'000, 1'000'000, 10'000'000};

// Last-bar updates: history lengths.
inline constexpr std::array<std::int64_t, 2> LastBarCounts = {1'000, 1'000'000};
