// Series variables: per-bar numeric series kept in the host record's series registry.
//
// A SeriesVar is a plain value bound to one keyed series of the record. Formula code builds it afresh
// on every bar evaluation; construction finds (or creates) the series, fixes the variable's value for
// the current bar and stores it there. Afterwards the variable is read at any bars-ago offset and
// assigned, all while CurBar stays where it was at construction. Copies share the stored series.
//
// Series keys are an instance path followed by a suffix starting with "/", e.g. "/v1" or
// "/s_ASI,2/v1"; they are used byte for byte as given.
#pragma once

#include "CQWBaseData.h"
#include "detail/HasElement.h"

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

// What Read gives where there is no value.
inline constexpr double InvalidValue = std::numeric_limits<double>::max();

// The slot of a variable without storage.
inline constexpr std::int16_t NoSlot = -1;

// One record holds at most this many series: slots are signed 16-bit.
inline constexpr std::size_t MaxSeriesCount = 32768;

struct SeriesVar {
    // Binds to the series under key in record, creating it on first use, and stores the variable's
    // value at bar CurBar. With restore set, an existing series gives its last stored value (at
    // whichever bar that is) instead of initialValue. The variable stays unattached, and the registry
    // untouched, for a null record, an empty key, a negative CurBar, or an entry whose slot is negative
    // or has no array.
    // Throws std::length_error when a new series would need a slot beyond the registry's limit, and
    // whatever the standard containers throw when they cannot grow; the registry is then unchanged,
    // except that an existing series may have been lengthened.
    SeriesVar(const double& initialValue, const std::string& key, CQWBaseData* record, bool restore);

    // The series' value barsAgo bars before CurBar. A read aimed before bar 0 is served from bar 0
    // and recorded in the record's lookback bookkeeping. InvalidValue for an unattached variable, a
    // negative barsAgo, or a bar beyond the stored values.
    double Read(std::int32_t barsAgo);

    // Sets Value and stores it at bar CurBar; returns the new value.
    double Assign(const double& newValue);

    // Stores Value at bar CurBar, if the variable is attached and that bar is within the series.
    void Store();

    bool Attached() const { return BaseData != nullptr && Slot != NoSlot; }

    double Value;
    std::int16_t Slot;
    CQWBaseData* BaseData;

private:
    // The variable's array, or null when it has none (unattached, or a slot past SeriesData). Found
    // afresh by every operation: a host may change the registry between any two of them.
    std::vector<double>* Array() const;

    // A read aimed before bar 0 (shifted < 0): the value at bar 0, the shortfall recorded.
    static double ReadBeforeFirstBar(CQWBaseData& record, const std::vector<double>& values,
                                     std::int64_t shifted);

    // The two steps that construction calls out to take what they need as arguments, not the
    // variable itself, which therefore never leaves the formula's registers for them.

    // Makes the series under key with value at every bar up to CurBar; gives its slot.
    static std::int16_t CreateSeries(CQWBaseData& record, const std::string& key, CSeriesIndex::iterator hint,
                                     double value);

    // The first entry not below key (lower_bound): one body for every construction.
    static CSeriesIndex::iterator FindSeries(CSeriesIndex& index, const std::string& key);

    // Fills the bars up to bar with value: construction beyond the next bar.
    static void Lengthen(std::vector<double>& values, std::size_t bar, double value);
};

// Always inline, since formula code constructs its variables on every bar: an existing series is
// found and stored into here, and only a new one, or a jump past the next bar, calls out.
[[gnu::always_inline]] inline SeriesVar::SeriesVar(const double& initialValue, const std::string& key,
                                                   CQWBaseData* record, bool restore)
    : Value(initialValue), Slot(NoSlot), BaseData(record) {
    if (record == nullptr || key.empty() || record->CurBar < 0) {
        return;
    }
    auto& index = record->SeriesIndex;
    auto entry = FindSeries(index, key);
    if (entry == index.end() || !SameKey(entry->first, key)) [[unlikely]] {
        Slot = CreateSeries(*record, key, entry, Value);
        return;
    }

    const std::int16_t slot = entry->second;
    if (!HasElement(record->SeriesData, slot)) {
        return;
    }
    std::vector<double>& values = record->SeriesData[static_cast<std::size_t>(slot)];
    if (restore && !values.empty()) {
        Value = values.back();
    }
    const auto bar = static_cast<std::uint32_t>(record->CurBar);
    if (HasIndex(values, bar)) {
        values[bar] = Value;
    } else if (bar == values.size()) {
        // The next bar of a forward pass: within the storage reserved when the series was made.
        values.push_back(Value);
    } else {
        Lengthen(values, bar, Value);
    }
    Slot = slot;
}

// Inline, for the same reason, and so that a constant barsAgo leaves only its own case.
[[gnu::always_inline]] inline std::vector<double>* SeriesVar::Array() const {
    if (BaseData == nullptr) {
        return nullptr;
    }
    auto& data = BaseData->SeriesData;
    return HasElement(data, Slot) ? &data[static_cast<std::size_t>(Slot)] : nullptr;
}

[[gnu::always_inline]] inline double SeriesVar::Read(std::int32_t barsAgo) {
    const std::vector<double>* values = Array();
    if (values == nullptr || barsAgo < 0) {
        return InvalidValue;
    }
    const std::int64_t bar = static_cast<std::int64_t>(BaseData->CurBar) - barsAgo;
    if (bar < 0) [[unlikely]] {
        return ReadBeforeFirstBar(*BaseData, *values, bar);
    }
    // bar is below 2^31: CurBar is an int32 and barsAgo not negative.
    const auto at = static_cast<std::uint32_t>(bar);
    return HasIndex(*values, at) ? (*values)[at] : InvalidValue;
}

[[gnu::always_inline]] inline void SeriesVar::Store() {
    std::vector<double>* values = Array();
    // A negative CurBar names no element, so it stores nothing either.
    if (values != nullptr && HasElement(*values, BaseData->CurBar)) {
        (*values)[static_cast<std::size_t>(BaseData->CurBar)] = Value;
    }
}

[[gnu::always_inline]] inline double SeriesVar::Assign(const double& newValue) {
    Value = newValue;
    Store();
    return newValue;
}
