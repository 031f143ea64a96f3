#include "BenchRecords.h"

#include "PrimaryStream.h"

#include <algorithm>

std::unique_ptr<CQWBaseData> FreshRecord(CStreamGroups& streams) {
    auto record = std::make_unique<CQWBaseData>();
    record->DataStreams = &streams;
    return record;
}

std::unique_ptr<CQWBaseData> OwnBarsRecord(const CStreamGroups& streams, std::size_t spareBars) {
    auto record = std::make_unique<CQWBaseData>();
    const std::vector<BarRecord>& source = PrimaryStream(&streams)->Bars;
    std::vector<BarRecord> bars;
    bars.reserve(source.size() + spareBars);
    bars.assign(source.begin(), source.end());
    record->Streams = {CStreamGroup{CStreamRecord{std::move(bars)}}};
    return record;
}

void TruncateRecord(CQWBaseData& record, std::size_t bars) {
    std::vector<BarRecord>& own = PrimaryStream(record)->Bars;
    own.resize(std::min(own.size(), bars));
    for (std::vector<double>& values : record.SeriesData) {
        values.resize(std::min(values.size(), bars));
    }
    for (auto& [name, plot] : record.Plots) {
        plot.Values.resize(std::min(plot.Values.size(), bars));
        plot.Plotted.resize(std::min(plot.Plotted.size(), bars));
    }
}

namespace {

// Room for `items` elements, touched once by filling it and shrinking back, so that no live bar
// meets a first-touch page fault in the new room either. Capacity stays; the elements are as before.
template <class T>
void Headroom(std::vector<T>& items, std::size_t count) {
    const std::size_t size = items.size();
    if (count > size) {
        items.resize(count);
        items.resize(size);
    }
}

}  // namespace

void GiveLiveHeadroom(CQWBaseData& record, std::size_t bars) {
    Headroom(PrimaryStream(record)->Bars, bars);
    for (std::vector<double>& values : record.SeriesData) {
        Headroom(values, bars);
    }
    for (auto& [name, plot] : record.Plots) {
        Headroom(plot.Values, bars);
        Headroom(plot.Plotted, bars);
    }
}
