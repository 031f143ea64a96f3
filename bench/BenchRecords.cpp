/*
 * Prepares the records that benchmarks run on, either borrowing shared streams or owning a copy of
 * the bars that can be cut back and extended, and picks the plug-in file.
 */
#include "BenchRecords.h"

#include "PrimaryStream.h"
#include "RecordRewind.h"
#include "RecordRoom.h"

#include <algorithm>
#include <cstdlib>

std::unique_ptr<CQWBaseData> FreshRecord(CStreamGroups& streams) {
    auto record = std::make_unique<CQWBaseData>();
    record->DataStreams = &streams;
    return record;
}

std::unique_ptr<CQWBaseData> OwnBarsRecord(const CStreamGroups& streams, std::size_t spareBars) {
    auto record = std::make_unique<CQWBaseData>();
    const std::vector<BarRecord>& source = PrimaryStream(&streams)->Bars;
    std::vector<BarRecord> bars;
    // Reserved first, since assign keeps a larger capacity.
    bars.reserve(source.size() + spareBars);
    bars.assign(source.begin(), source.end());
    record->Streams = {CStreamGroup{CStreamRecord{std::move(bars)}}};
    return record;
}

void TruncateRecord(CQWBaseData& record, std::size_t bars) {
    std::vector<BarRecord>& own = PrimaryStream(record)->Bars;
    // The minimum keeps resize from adding blank bars; the rewind then gets the count really kept.
    own.resize(std::min(own.size(), bars));
    RewindRecord(record, static_cast<std::int32_t>(own.size()));
}

void GiveLiveHeadroom(CQWBaseData& record, std::size_t bars) {
    const std::size_t size = PrimaryStream(record)->Bars.size();
    // With 1000 bars held, asking for 1500 gives 500 more; asking for 800 gives 0, where the
    // unsigned subtraction would wrap.
    GoLive(record, LiveHeadroom{.Bars = bars > size ? bars - size : 0, .Touched = true});
}

const char* BenchPluginPath() {
    const char* chosen = std::getenv("ASI_PLUGIN");
    return chosen != nullptr && *chosen != '\0' ? chosen : ASI_PLUGIN_PATH;
}
