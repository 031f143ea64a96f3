/*
 * Builds the record that holds one input's bars, runs the plug-in's entry on it from a given bar,
 * and manages the memory of the containers that grow with the bars. The room functions share one
 * walk over the primary bars, the series and the plots. That walk sees only series and plots
 * already in the record, so one created by a later computation gets no room from an earlier call.
 */
#include "src/Record.h"

#include "PrimaryStream.h"
#include "RecordRewind.h"

#include <algorithm>

std::unique_ptr<CQWBaseData> MakeRecord(std::vector<BarRecord> bars, const std::string& name) {
    auto record = std::make_unique<CQWBaseData>();
    record->Streams.resize(1);
    record->Streams[0].resize(1);
    record->Streams[0][0].Bars = std::move(bars);
    // Points into the record itself, so moving or copying the record would leave it aimed at the
    // old object.
    record->DataStreams = &record->Streams;
    record->StreamNames = {name};
    return record;
}

std::vector<BarRecord>& PrimaryBars(CQWBaseData& record) { return PrimaryStream(record)->Bars; }

void DropSeries(CQWBaseData& record) {
    record.SeriesIndex = {};
    record.SeriesData = {};
}

void ComputeFrom(PluginEntry execute, CQWBaseData& record, std::int32_t firstBar) {
    // Bars computed before and evaluated again are seen as at their first evaluation.
    RewindRecord(record, firstBar);
    record.CurBar = firstBar;
    record.DataIndex = 0;
    execute(&record);
}

namespace {

// Calls grow on every container of the record that grows by a bar.
template <typename Grow>
void ForEachGrowing(CQWBaseData& record, const Grow& grow) {
    grow(PrimaryBars(record));
    for (std::vector<double>& series : record.SeriesData) {
        grow(series);
    }
    for (auto& [name, plot] : record.Plots) {
        grow(plot.Values);
        grow(plot.Plotted);
    }
}

}  // namespace

void ReserveHeadroom(CQWBaseData& record) {
    // A container of 800,000 values gets room for 965,536: its size, an eighth more and 65,536.
    ForEachGrowing(record, [](auto& values) { values.reserve(values.size() + values.size() / 8 + 65536); });
}

void ReserveAhead(CQWBaseData& record, std::size_t bars) {
    ForEachGrowing(record, [bars](auto& values) {
        if (values.capacity() < bars) {
            // With 100,000 values in a full container and 100,001 bars asked for, room grows to
            // 400,000; asked for 500,000, it grows to just that.
            values.reserve(std::max(bars, CatchUpGrowth * values.size()));
        }
    });
}

bool HasRoomFor(CQWBaseData& record, std::size_t bars) {
    bool room = true;
    ForEachGrowing(record, [&](auto& values) { room = room && values.capacity() >= bars; });
    return room;
}

void ReserveFor(CQWBaseData& record, std::size_t bars) {
    ForEachGrowing(record, [bars](auto& values) { values.reserve(bars); });
}

void TouchHeadroom(CQWBaseData& record) {
    ForEachGrowing(record, [](auto& values) {
        const std::size_t size = values.size();
        // Growing within capacity moves nothing but writes each new element; shrinking back keeps
        // the capacity. Without reserved room this does nothing.
        values.resize(values.capacity());
        values.resize(size);
    });
}
