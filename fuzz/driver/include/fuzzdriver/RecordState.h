// What the invariants compare before and after an Execute call: a copy of the record's shared part.
#pragma once

#include "CQWBaseData.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The registry's arrays as they stood: how many, and the values of those that held any. A registry
// near its slot limit is mostly empty arrays, which need no copy.
class ArraysSnapshot {
public:
    explicit ArraysSnapshot(const std::vector<std::vector<double>>& arrays) : Count(arrays.size()) {
        for (std::size_t slot = 0; slot < arrays.size(); ++slot) {
            if (!arrays[slot].empty()) {
                Filled.emplace(slot, arrays[slot]);
            }
        }
    }

    std::size_t size() const { return Count; }

    bool HadValues(std::size_t slot) const { return !Filled.empty() && Filled.contains(slot); }

    const std::vector<double>& operator[](std::size_t slot) const {
        const auto found = Filled.find(slot);
        return found == Filled.end() ? NoValues : found->second;
    }

private:
    std::size_t Count;
    std::map<std::size_t, std::vector<double>> Filled;
    std::vector<double> NoValues;
};

struct RecordState {
    std::int32_t CurBar = 0;
    std::int32_t BarsBackDeficit = 0;
    std::int32_t BarsBackExceeded = 0;
    CSeriesIndex SeriesIndex;
    ArraysSnapshot SeriesData;
};

inline RecordState Snapshot(const CQWBaseData& record) {
    return RecordState{record.CurBar, record.BarsBackDeficit, record.BarsBackExceeded, record.SeriesIndex,
                       ArraysSnapshot(record.SeriesData)};
}

// Bit for bit, except that any two NaNs count as the same: their payloads are not part of the results.
inline bool SameDouble(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) ||
           (std::isnan(a) && std::isnan(b));
}

// The keys the plug-in makes with the empty top-level path, in the order it constructs them.
inline constexpr std::array<std::string_view, 3> PluginKeys = {"/v1", "/s_ASI,3", "/s_ASI,2/v1"};
