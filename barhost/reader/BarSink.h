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
    explicit BarSink(std::span<BarRecord> window)
        : start_(window.data()), next_(window.data()), end_(window.data() + window.size()) {}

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

    // Bars added so far (of a vector: all it holds), and one of them, to correct its time.
    std::size_t Size() const {
        return vector_ != nullptr ? vector_->size() : static_cast<std::size_t>(next_ - start_);
    }
    BarRecord& At(std::size_t index) { return vector_ != nullptr ? (*vector_)[index] : start_[index]; }

private:
    std::vector<BarRecord>* vector_ = nullptr;
    BarRecord* start_ = nullptr;
    BarRecord* next_ = nullptr;
    BarRecord* end_ = nullptr;
};
