// Building host records for tests.
#pragma once

#include "common/WorkedExample.h"

#include "CQWBaseData.h"
#include "PrimaryStream.h"

#include <initializer_list>
#include <memory>
#include <vector>

struct Ohlc {
    double Open, High, Low, Close;
};

inline BarRecord ToBar(const Ohlc& p) { return BarRecord{p.Open, p.High, p.Low, p.Close, 0}; }

// The bars of the record's primary stream, which the test has made.
inline std::vector<BarRecord>& PrimaryBars(CQWBaseData& record) { return PrimaryStream(record)->Bars; }

// A record whose primary stream holds the given bars.
inline std::unique_ptr<CQWBaseData> MakeRecord(const std::vector<Ohlc>& bars) {
    auto record = std::make_unique<CQWBaseData>();
    record->Streams = {CStreamGroup{CStreamRecord{}}};
    for (const Ohlc& bar : bars) {
        PrimaryBars(*record).push_back(ToBar(bar));
    }
    return record;
}

// The bars of the worked example (tests/data/worked-example.csv).
inline std::vector<Ohlc> WorkedExampleBars() {
    std::vector<Ohlc> bars;
    for (const BarRecord& bar : TheWorkedExample().Bars) {
        bars.push_back({bar.Open, bar.High, bar.Low, bar.Close});
    }
    return bars;
}

// Plotted "ASI" values, or an empty vector when nothing was plotted.
inline std::vector<double> PlottedAsi(const CQWBaseData& record) {
    const auto found = record.Plots.find("ASI");
    return found == record.Plots.end() ? std::vector<double>{} : found->second.Values;
}
