/*
 * Plays the host for a record case: it builds the record in the requested shape, then answers the
 * record's callbacks during each call. BeginCall hands over the scripted actions and clears the
 * tallies; OnCall notes the plotted bars, and OnBarCheckout counts checkouts and carries out the
 * actions due.
 */
#include "ScriptedHost.h"

#include "PrimaryStream.h"

#include <algorithm>
#include <cstddef>

namespace {

// Group 0 with the primary stream first and, if asked, further streams with other prices (so a read
// of the wrong stream shows in the results), and a second group.
CStreamGroups MakeGroups(const std::vector<BarRecord>& bars, std::size_t extraStreams) {
    CStreamGroups groups(1);
    groups[0].push_back(CStreamRecord{bars});
    for (std::size_t i = 0; i < extraStreams; ++i) {
        std::vector<BarRecord> other = bars;
        for (BarRecord& bar : other) {
            bar.Open += 1000.0;
            bar.Close -= 1000.0;
        }
        // Shifted prices and reversed order make these bars differ from the primary ones at the
        // same index.
        std::reverse(other.begin(), other.end());
        groups[0].push_back(CStreamRecord{std::move(other)});
    }
    if (extraStreams > 1) {
        groups.push_back(CStreamGroup{CStreamRecord{}});
    }
    return groups;
}

}  // namespace

ScriptedHost::ScriptedHost(const RecordCase& recordCase) {
    CQWBaseData& record = *Data;
    switch (recordCase.Streams) {
    case StreamShape::Primary:
        record.Streams = MakeGroups(recordCase.Bars, recordCase.ExtraStreams);
        record.DataStreams = &record.Streams;
        break;
    case StreamShape::External: {
        External = MakeGroups(recordCase.Bars, recordCase.ExtraStreams);
        // The record's own Streams hold other bars, which the plug-in must not read.
        std::vector<BarRecord> decoy(recordCase.Bars.rbegin(), recordCase.Bars.rend());
        record.Streams = MakeGroups(decoy, 0);
        record.DataStreams = &External;
        break;
    }
    case StreamShape::NullStreams:
        // The record's own Streams still hold bars here, so a plug-in that fell back on them would
        // show by computing something.
        record.Streams = MakeGroups(recordCase.Bars, 0);
        record.DataStreams = nullptr;
        break;
    case StreamShape::NoGroups: record.DataStreams = &record.Streams; break;
    case StreamShape::NoStream:
        record.Streams = CStreamGroups(1);
        record.DataStreams = &record.Streams;
        break;
    }

    switch (recordCase.Registry) {
    case RegistryShape::Empty: break;
    case RegistryShape::Hostile:
        record.SeriesData = recordCase.Arrays;
        for (const PrefilledEntry& entry : recordCase.Entries) {
            record.SeriesIndex[entry.Key] = entry.Slot;
        }
        break;
    // Adds empty arrays without keys: from 32765, three more reach the limit of 32768, while from
    // 32766 the third no longer fits.
    case RegistryShape::NearFull: record.SeriesData.resize(recordCase.NearFullArrays); break;
    }
    record.BarsBackDeficit = recordCase.BarsBackDeficit;
    record.BarsBackExceeded = recordCase.BarsBackExceeded;
    // The record now points back at this object, so the host has to stay at the same address while
    // the record is in use.
    record.Observer = this;
}

std::vector<BarRecord>* ScriptedHost::PrimaryBars() {
    CStreamRecord* stream = PrimaryStream(*Data);
    return stream != nullptr ? &stream->Bars : nullptr;
}

std::int32_t ScriptedHost::BarCount() {
    const std::vector<BarRecord>* bars = PrimaryBars();
    return bars == nullptr ? 0 : static_cast<std::int32_t>(bars->size());
}

void ScriptedHost::BeginCall(const std::vector<CheckoutAction>& actions) {
    // Only the address is kept, so the caller's list must outlive the call.
    Actions = &actions;
    CheckoutCount = 0;
    Plotted.clear();
}

void ScriptedHost::OnCall(const CHostCall& call) {
    if (call.Op == CHostOp::PlotNumeric) {
        Plotted.push_back(call.CurBar);
    }
}

void ScriptedHost::OnBarCheckout(CQWBaseData& record) {
    // Counted before any action runs, so a checkout that throws Stop is included in the tally.
    const std::size_t checkout = CheckoutCount++;
    if (Actions == nullptr) {
        return;
    }
    for (const CheckoutAction& action : *Actions) {
        if (action.AtCheckout != checkout) {
            continue;
        }
        switch (action.What) {
        case CheckoutAction::Kind::MoveCurBar: record.CurBar = action.CurBar; break;
        case CheckoutAction::Kind::AppendBars:
            if (std::vector<BarRecord>* bars = PrimaryBars()) {
                // The insertion may reallocate the bars, which invalidates pointers and references
                // into them taken earlier.
                bars->insert(bars->end(), action.Bars.begin(), action.Bars.end());
            }
            break;
        case CheckoutAction::Kind::Stop: throw HostStop{};
        }
    }
}
