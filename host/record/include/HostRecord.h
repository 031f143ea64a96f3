// A host's record for the bars of one input, and one Execute call on it.
#pragma once

#include "CQWBaseData.h"
#include "PluginEntry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A record whose primary stream (stream 0 of group 0) holds bars, named name. Records stay where
// they are made, hence the pointer.
std::unique_ptr<CQWBaseData> MakeRecord(std::vector<BarRecord> bars, const std::string& name);

// The primary stream's bars of a record made by MakeRecord.
std::vector<BarRecord>& PrimaryBars(CQWBaseData& record);

// For a record that is never computed again and whose outputs need the bars and the plots alone:
// its series go, so that writing never holds more memory than computing did.
void DropSeries(CQWBaseData& record);

// Why a plug-in's values are missing when it plotted nothing under plotName: the sentence names the
// plug-in file (pluginPath) and what it did plot, for a host's error.
std::string NoPlotReason(const CQWBaseData& record, const std::string& pluginPath,
                         const std::string& plotName);

// One Execute call computing the bars from firstBar to the last; the series and plots of those bars,
// if computed before, are cut away first (RewindRecord).
void ComputeFrom(PluginEntry execute, CQWBaseData& record, std::int32_t firstBar);

// A live host's two edits of the record's last bars, each with its computation (compute(first): the
// bars from first on, as ComputeFrom computes them) and what compute throws thrown on:
// ComputeNewBars computes the bars from first on, which no evaluation has seen, and if that fails
// they go, and the record is as it was before they came. ReplaceLastBar puts bar in place of the last
// bar, which must exist, and computes it; if that fails the bar keeps its former prices and is
// computed again, and should that fail too, it goes.
void ComputeNewBars(CQWBaseData& record, std::size_t first, const std::function<void(std::size_t)>& compute);
void ReplaceLastBar(CQWBaseData& record, const BarRecord& bar,
                    const std::function<void(std::size_t)>& compute);
