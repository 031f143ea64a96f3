// Runs a record case against an Execute entry point, as a host would, and checks after every call
// what that call must have kept. Used by the record fuzzer (Execute linked in) and by the regression
// tests (the built plug-in, loaded as a host loads it).
#pragma once

#include "PluginEntry.h"
#include "fuzzdriver/RecordCase.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// An Execute entry point: the plug-in's own, or a test's wrapper around it.
using ExecuteEntry = std::function<void(CQWBaseData*)>;

// One line per broken rule, each naming the step of the script; empty when every call kept them all.
std::vector<std::string> RunRecordCase(const RecordCase& recordCase, const ExecuteEntry& execute);

std::vector<std::string> RunRecordInput(std::span<const std::uint8_t> bytes, const ExecuteEntry& execute);
