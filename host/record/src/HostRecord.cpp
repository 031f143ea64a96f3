/*
 * Wraps one input's bars in a record and runs a plug-in over it from a chosen bar, leaving the
 * plots in the record for the host.
 */
#include "HostRecord.h"

#include "PrimaryStream.h"
#include "RecordRewind.h"

std::unique_ptr<CQWBaseData> MakeRecord(std::vector<BarRecord> bars, const std::string& name) {
    auto record = std::make_unique<CQWBaseData>();
    record->Streams.resize(1);
    record->Streams[0].resize(1);
    record->Streams[0][0].Bars = std::move(bars);
    // Points into the record itself, so a copied or moved record would still refer to the old
    // one's Streams.
    record->DataStreams = &record->Streams;
    record->StreamNames = {name};
    return record;
}

std::vector<BarRecord>& PrimaryBars(CQWBaseData& record) { return PrimaryStream(record)->Bars; }

std::string NoPlotReason(const CQWBaseData& record, const std::string& pluginPath,
                         const std::string& plotName) {
    std::string plots;
    for (const auto& [name, plot] : record.Plots) {
        plots += (plots.empty() ? "'" : ", '") + name + "'";
    }
    return "the plug-in " + pluginPath + " plotted no '" + plotName + "' (it plotted " +
           (plots.empty() ? std::string("nothing") : plots) + ")";
}

void DropSeries(CQWBaseData& record) {
    record.SeriesIndex = {};
    record.SeriesData = {};
}

void ComputeFrom(PluginEntry execute, CQWBaseData& record, std::int32_t firstBar) {
    // Bars computed before and evaluated again are seen as at their first evaluation.
    RewindRecord(record, firstBar);
    // With 100 bars and firstBar 99, the rewind has kept at most 99 values per series and Execute
    // starts at the last bar.
    record.CurBar = firstBar;
    record.DataIndex = 0;
    execute(&record);
}
