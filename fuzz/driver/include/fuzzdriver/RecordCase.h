// One fuzz case for the plug-in: a host record as a host might hand it over (bars, stream layout,
// a pre-filled series registry, lookback bookkeeping) and a short script of what the host does with
// it: Execute calls with chosen entry bars, bars appended between calls, a fresh start of the series,
// and actions at BarCheckout (move CurBar, append bars, stop the run by throwing).
//
// DecodeRecordCase turns any byte string into a case; the layout of the bytes is described in
// RecordCase.cpp.
#pragma once

#include "BarRecord.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// How the record's DataStreams reach the bars.
enum class StreamShape {
    Primary,      // DataStreams points at the record's own Streams (the usual host)
    External,     // DataStreams points at groups kept outside the record
    NullStreams,  // DataStreams is null
    NoGroups,     // no group at all
    NoStream,     // group 0 holds no stream record
};

enum class RegistryShape {
    Empty,     // a fresh record: the plug-in's results can be checked against the reference pass
    Hostile,   // arbitrary keys, slots and arrays left by some earlier host or plug-in
    NearFull,  // 32765 to 32768 arrays already present, so the slot limit is reached
};

struct PrefilledEntry {
    std::string Key;
    std::int16_t Slot = 0;
};

struct CheckoutAction {
    enum class Kind { MoveCurBar, AppendBars, Stop };
    // Which BarCheckout of the Execute call acts: 0 is the one after the call's first bar.
    std::size_t AtCheckout = 0;
    Kind What = Kind::MoveCurBar;
    std::int32_t CurBar = 0;      // MoveCurBar
    std::vector<BarRecord> Bars;  // AppendBars
};

// Where the host leaves CurBar before an Execute call.
enum class EntryBar {
    Zero,      // recompute everything
    Keep,      // whatever the previous call (or the host's checkout) left: the last bar again
    Next,      // one past what the record holds: the usual resume after new bars arrived
    BarCount,  // the bar count: nothing to compute
    Value,     // an arbitrary int32, negative and huge ones included
};

struct ScriptStep {
    enum class Kind {
        Execute,
        AppendBars,   // the host appends bars between calls
        FreshSeries,  // the host clears the registry, the plots and the lookback bookkeeping
    };
    Kind What = Kind::Execute;
    EntryBar Entry = EntryBar::Zero;
    std::int32_t EntryValue = 0;
    std::vector<CheckoutAction> Checkouts;
    std::vector<BarRecord> Bars;  // AppendBars
};

struct RecordCase {
    StreamShape Streams = StreamShape::Primary;
    std::vector<BarRecord> Bars;
    // Further streams of group 0 and a further group, which the plug-in must never read.
    std::size_t ExtraStreams = 0;

    RegistryShape Registry = RegistryShape::Empty;
    std::vector<std::vector<double>> Arrays;
    std::vector<PrefilledEntry> Entries;
    std::size_t NearFullArrays = 0;

    std::int32_t BarsBackDeficit = 0;
    std::int32_t BarsBackExceeded = 0;

    std::vector<ScriptStep> Steps;
};

RecordCase DecodeRecordCase(std::span<const std::uint8_t> bytes);
