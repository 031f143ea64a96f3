// Building host records for tests.
#pragma once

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

// The four bars of the worked example, and the totals the plug-in plots for them.
inline const std::vector<Ohlc> WorkedExampleBars = {
    {10, 12, 9, 11}, {12.5, 14, 12, 13.5}, {11.5, 12.5, 11, 11.5}, {11.5, 11.5, 11.5, 11.5}};

// Plotted "ASI" values, or an empty vector when nothing was plotted.
inline std::vector<double> PlottedAsi(const CQWBaseData& record) {
    const auto found = record.Plots.find("ASI");
    return found == record.Plots.end() ? std::vector<double>{} : found->second.Values;
}
