// Reading the files that tests compare against: whole files, comma-separated rows, numbers read back
// exactly, and doubles as their bits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The bytes of a file; throws std::runtime_error when it cannot be read.
std::string ReadFile(const std::string& path);

// The fields of one line, split at every comma (no quoting: the files compared against have none).
std::vector<std::string> SplitComma(std::string_view line);

// The rows after the header of a comma-separated file, as fields; a CR before each line end is
// dropped.
std::vector<std::vector<std::string>> ReadRows(const std::string& path);

// The double that text spells, whole; throws std::runtime_error otherwise.
double ParseDouble(std::string_view text);

// Bits of doubles, so that comparisons tell -0.0 from 0.0 and NaNs by payload.
std::uint64_t Bits(double value);
std::vector<std::uint64_t> Bits(const std::vector<double>& values);
