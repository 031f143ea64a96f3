#include "runtime/SeriesVar.h"

#include "runtime/Lookback.h"
#include "runtime/PrimaryBarCount.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

// Whether two keys hold the same bytes, as operator== tells, without a call of memcmp for the short
// keys that formulas use: up to 16 bytes are compared as two overlapping words of the largest width
// that fits. The lookup before it already walked the tree; this is its last comparison.
bool SameKey(const std::string& a, const std::string& b) {
    const std::size_t size = a.size();
    if (size != b.size()) {
        return false;
    }
    const char* x = a.data();
    const char* y = b.data();
    const auto same = [&](auto word) {
        using Word = decltype(word);
        Word head[2];
        Word tail[2];
        std::memcpy(&head[0], x, sizeof(Word));
        std::memcpy(&head[1], y, sizeof(Word));
        std::memcpy(&tail[0], x + size - sizeof(Word), sizeof(Word));
        std::memcpy(&tail[1], y + size - sizeof(Word), sizeof(Word));
        return head[0] == head[1] && tail[0] == tail[1];
    };
    if (size > 16) {
        return a == b;
    }
    if (size >= 8) {
        return same(std::uint64_t{});
    }
    if (size >= 4) {
        return same(std::uint32_t{});
    }
    if (size >= 2) {
        return same(std::uint16_t{});
    }
    return size == 0 || x[0] == y[0];
}

// Whether the registry holds an array for slot. The test compares byte lengths, which needs no
// division by the element size. A negative slot (NoSlot among them) converts to a size, and to a
// length, beyond any registry's, so the one unsigned test rejects it too.
bool HasArray(const std::vector<std::vector<double>>& data, std::int16_t slot) {
    constexpr std::size_t width = sizeof(std::vector<double>);
    return static_cast<std::size_t>(slot) * width < data.size() * width;
}

} // namespace

SeriesVar::SeriesVar(const double& initialValue, const std::string& key, CQWBaseData* record,
                     bool restore)
    : Value(initialValue), Slot(NoSlot), BaseData(record) {
    if (record == nullptr || key.empty() || record->CurBar < 0) {
        return;
    }
    auto& index = record->SeriesIndex;
    auto entry = index.lower_bound(key);
    if (entry == index.end() || !SameKey(entry->first, key)) [[unlikely]] {
        CreateSeries(key, entry);
        return;
    }

    const std::int16_t slot = entry->second;
    if (!HasArray(record->SeriesData, slot)) {
        return;
    }
    std::vector<double>& values = record->SeriesData[static_cast<std::size_t>(slot)];
    if (restore && !values.empty()) {
        Value = values.back();
    }
    const auto bar = static_cast<std::size_t>(record->CurBar);
    if (bar < values.size()) {
        values[bar] = Value;
    } else if (bar == values.size()) {
        // The next bar of a forward pass: within the storage reserved when the series was made.
        values.push_back(Value);
    } else {
        values.resize(bar + 1, Value);
    }
    Slot = slot;
}

// Once per series and record: kept out of line, so construction on every later bar stays small.
[[gnu::noinline]] void SeriesVar::CreateSeries(const std::string& key,
                                               std::map<std::string, std::int16_t>::iterator hint) {
    auto& data = BaseData->SeriesData;
    if (data.size() >= MaxSeriesCount) {
        throw std::length_error("series registry is full: a record holds at most 32768 series");
    }
    const auto slot = static_cast<std::int16_t>(data.size());
    const auto bars = static_cast<std::size_t>(BaseData->CurBar) + 1;
    const auto reserved = std::max(static_cast<std::size_t>(PrimaryBarCount(*BaseData)), bars);

    std::vector<double> values;
    values.reserve(reserved);
    values.assign(bars, Value);
    data.push_back(std::move(values));
    // The key is entered last, and the array withdrawn if that fails, so no key is ever bound to a
    // slot without an array.
    try {
        BaseData->SeriesIndex.emplace_hint(hint, key, slot);
    } catch (...) {
        data.pop_back();
        throw;
    }
    Slot = slot;
}

std::vector<double>* SeriesVar::Array() const {
    if (BaseData == nullptr) {
        return nullptr;
    }
    auto& data = BaseData->SeriesData;
    return HasArray(data, Slot) ? &data[static_cast<std::size_t>(Slot)] : nullptr;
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
