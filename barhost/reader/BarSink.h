// Where the decoder puts the bars it reads: appended to a vector, or written one after the other
// into a window of bars that exist already (a piece of a large input read in place, straight into
// the final vector).
#pragma once

#include "BarRecord.h"

#include <cstddef>
#include <span>
#include <vector>

class BarSink {
public:
    explicit BarSink(std::vector<BarRecord>& bars) : vector_(&bars) {}
    explicit BarSink(std::span<BarRecord> window) : next_(window.data()), end_(window.data() + window.size()) {}

    // False when a window is full.
    bool Add(const BarRecord& bar) {
        if (vector_ != nullptr) {
            vector_->push_back(bar);
            return true;
        }
        if (next_ == end_) {
            return false;
        }
        *next_++ = bar;
        return true;
    }

private:
    std::vector<BarRecord>* vector_ = nullptr;
    BarRecord* next_ = nullptr;
    BarRecord* end_ = nullptr;
};
