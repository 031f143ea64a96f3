#include "runtime/SeriesVar.h"

#include "runtime/Lookback.h"
#include "runtime/PrimaryBarCount.h"

#include "detail/HasElement.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>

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

std::vector<double>* SeriesVar::Array() const {
    if (BaseData == nullptr) {
        return nullptr;
    }
    auto& data = BaseData->SeriesData;
    return HasElement(data, Slot) ? &data[static_cast<std::size_t>(Slot)] : nullptr;
}

double SeriesVar::Read(std::int32_t barsAgo) {
    std::vector<double>* values = Array();
    if (values == nullptr || barsAgo < 0) {
        return InvalidValue;
    }
    const std::int64_t bar = static_cast<std::int64_t>(BaseData->CurBar) - barsAgo;
    if (bar >= 0) {
        const auto at = static_cast<std::size_t>(bar);
        return at < values->size() ? (*values)[at] : InvalidValue;
    }
    RecordLookbackShortfall(*BaseData, bar);
    return values->empty() ? InvalidValue : values->front();
}

double SeriesVar::Assign(const double& newValue) {
    Value = newValue;
    Store();
    return newValue;
}

void SeriesVar::Store() {
    std::vector<double>* values = Array();
    if (values == nullptr) {
        return;
    }
    // A negative CurBar converts to a size beyond any array's, so it stores nothing either.
    const auto bar = static_cast<std::size_t>(BaseData->CurBar);
    if (bar < values->size()) {
        (*values)[bar] = Value;
    }
}
