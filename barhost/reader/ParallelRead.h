// Reading a large input in pieces at once: the text after the first lines is cut at line ends into
// pieces, each read by a decoder of its own on a thread of its own, and the pieces are taken in
// order into the decoder that read the first lines.
#pragma once

#include "reader/BarDecoder.h"
#include "reader/CsvReading.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// start has read the input up to offset from and stopped between records (bars holds its bars).
// True when every piece was read as the reading in one go would have read it and was taken into
// start and bars; false when the input must be read in one go instead (a piece began inside a
// quoted field, a piece met an error, a footer, times out of order across pieces, ...): then start
// and bars are to be dropped. Failures of read are thrown on.
// With handOn: the bars of start go to it first, then those of every piece once it and every piece
// before it are taken, each piece read into a vector of its own; handed counts the bars handed on
// (also when false is returned).
bool ReadPieces(BarDecoder& start, std::vector<BarRecord>& bars, const CsvSourceAt& read, std::uint64_t from,
                std::uint64_t size, const CsvReadOptions& options, const CsvHandOn* handOn,
                std::size_t& handed);
