// Runs one fuzz input through barhost's CSV reader as a whole buffer and as a stream in pieces, and
// checks that every reading ends in bars or one clean error, and that the readings agree.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One line per broken rule; empty when the input was read as it must be.
std::vector<std::string> RunCsvInput(std::span<const std::uint8_t> bytes);
