// Text made of rows, formatted by several threads and handed on in row order: the rows are split into
// contiguous ranges, threads take the ranges in turn and format each into a slot of its own, and the
// slots go to the sink one after the other, each as one piece (from whichever thread finished the
// next one), so that the text is the same whatever the split. A range waits for a free slot, so that memory holds two ranges of text per thread, never
// the whole.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

struct RowSplit {
    unsigned Threads = 1;                           // that format at once
    std::size_t MinRows = std::size_t{1} << 18;     // fewer rows are formatted by the caller alone
    std::size_t RangeBytes = std::size_t{1} << 20;  // the most text of one range, and of one piece
    std::size_t RangeRows = 0;                      // rows of one range; 0: as many as RangeBytes holds
};

// Appends rows [first, end) to out.
using RowFormat = std::function<void(std::string& out, std::size_t first, std::size_t end)>;

// Hands rows [0, rows) to sink in order, in pieces; rowMaxBytes is the longest text of one row.
// An exception thrown while formatting or by sink is thrown here, once every thread has stopped.
void FormatRowsInOrder(std::size_t rows, std::size_t rowMaxBytes, const RowSplit& split,
                       const RowFormat& format, const std::function<void(std::string_view)>& sink);

// Writes rows [first, end) at out, which has room for rowMaxBytes per row; returns the end.
using RowWriter = std::function<char*(char* out, std::size_t first, std::size_t end)>;

// The same for rows written in place: each thread's text is grown once and reused, so that no range
// pays for filling its room before it is written.
void WriteRowsInOrder(std::size_t rows, std::size_t rowMaxBytes, const RowSplit& split,
                      const RowWriter& write, const std::function<void(std::string_view)>& sink);
