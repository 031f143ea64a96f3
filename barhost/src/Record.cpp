#include "Record.h"

#include "PrimaryStream.h"

std::unique_ptr<CQWBaseData> MakeRecord(std::vector<BarRecord> bars, const std::string& name) {
    auto record = std::make_unique<CQWBaseData>();
    record->Streams.resize(1);
    record->Streams[0].resize(1);
    record->Streams[0][0].Bars = std::move(bars);
    record->DataStreams = &record->Streams;
    record->StreamNames = {name};
    return record;
}

std::vector<BarRecord>& PrimaryBars(CQWBaseData& record) { return PrimaryStream(record)->Bars; }

void ComputeFrom(PluginEntry execute, CQWBaseData& record, std::int32_t firstBar) {
    record.CurBar = firstBar;
    record.DataIndex = 0;
    execute(&record);
}

void ReserveHeadroom(CQWBaseData& record) {
    const auto roomy = [](auto& values) { values.reserve(values.size() + values.size() / 8 + 65536); };
    roomy(PrimaryBars(record));
    for (std::vector<double>& series : record.SeriesData) {
        roomy(series);
    }
    for (auto& [name, plot] : record.Plots) {
        roomy(plot.Values);
        roomy(plot.Plotted);
    }
}
