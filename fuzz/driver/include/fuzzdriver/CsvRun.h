// Runs one fuzz input through barhost's CSV reader and checks that every reading ends in bars or one
// clean error, and that the readings agree.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One line per broken rule; empty when the input was read as it must be.
// The equivalence checks: the input read whole, as a stream cut into pieces three ways, in pieces
// on 2 to 4 threads and as gzip, under several options; each reading keeps the rules and all agree.
// Some hundred inputs a second.
std::vector<std::string> RunCsvInput(std::span<const std::uint8_t> bytes);

// The fast checks: the tokenizer alone, then one reading whole and one as a stream in one piece, with
// layout options taken from the input. Thousands of inputs a second.
std::vector<std::string> RunCsvInputFast(std::span<const std::uint8_t> bytes);
