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
