#include "runtime/SeriesVar.h"

#include "runtime/Lookback.h"
#include "runtime/PrimaryBarCount.h"

#include "detail/HasElement.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace {

// The first entry not below key: by the key's bytes where the registry's comparator takes them so
// (the record's own), so that the key's string is read once, not at every node of the walk. A
// template, so that a plain map (SYSFUNCS_PLAIN_SERIES_INDEX) compiles only the other way.
template <class Index>
typename Index::iterator LowerBound(Index& index, const std::string& key) {
    if constexpr (requires { typename Index::key_compare::is_transparent; }) {
        return index.lower_bound(std::string_view(key));
    } else {
        return index.lower_bound(key);
    }
}

}  // namespace

[[gnu::noinline]] CSeriesIndex::iterator SeriesVar::FindSeries(CSeriesIndex& index, const std::string& key) {
    return LowerBound(index, key);
}

[[gnu::noinline]] void SeriesVar::Lengthen(std::vector<double>& values, std::size_t bar, double value) {
    values.resize(bar + 1, value);
}

// Once per series and record: kept out of line, so construction on every later bar stays small.
[[gnu::noinline]] std::int16_t SeriesVar::CreateSeries(CQWBaseData& record, const std::string& key,
                                                       CSeriesIndex::iterator hint, double value) {
    auto& data = record.SeriesData;
    if (data.size() >= MaxSeriesCount) {
        throw std::length_error("series registry is full: a record holds at most 32768 series");
    }
    const auto slot = static_cast<std::int16_t>(data.size());
    const auto bars = static_cast<std::size_t>(record.CurBar) + 1;
    const auto reserved = std::max(static_cast<std::size_t>(PrimaryBarCount(record)), bars);

    std::vector<double> values;
    values.reserve(reserved);
    values.assign(bars, value);
    data.push_back(std::move(values));
    // The key is entered last, and the array withdrawn if that fails, so no key is ever bound to a
    // slot without an array.
    try {
        record.SeriesIndex.emplace_hint(hint, key, slot);
    } catch (...) {
        data.pop_back();
        throw;
    }
    return slot;
}

[[gnu::noinline]] double SeriesVar::ReadBeforeFirstBar(CQWBaseData& record, const std::vector<double>& values,
                                                       std::int64_t shifted) {
    RecordLookbackShortfall(record, shifted);
    return values.empty() ? InvalidValue : values.front();
}
