// A host's record for the bars of one input, and one Execute call on it.
#pragma once

#include "CQWBaseData.h"
#include "PluginEntry.h"

#include <cstdint>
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
