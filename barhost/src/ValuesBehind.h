// The values of an input written while the plug-in computes it: the bars are computed in pieces, one
// Execute call each, and the rows of every piece computed go to the values file on other threads
// while the next piece computes. The file is one that only a commit publishes, so that a failure
// later leaves nothing of these rows anywhere.
#pragma once

#include "CQWBaseData.h"
#include "src/FileIo.h"
#include "src/ValueTable.h"

#include <concurrency/HandOverQueue.h>
#include <reader/CsvReader.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ValuesBehind {
public:
    // Writes into values with threads threads at most (at least one).
    ValuesBehind(const CsvLayout& layout, OutputFile& values, unsigned threads);
    ~ValuesBehind();
    ValuesBehind(const ValuesBehind&) = delete;
    ValuesBehind& operator=(const ValuesBehind&) = delete;

    // Between Execute calls, once bars [0, end) are computed: hands on the rows not yet handed on,
    // whose times are those of times from bar timesFirst on (kept here until they are written). The
    // rows are written from a copy of their plot values taken here, so that the plug-in may change
    // any bar's values in later calls; the record's bars must not move until these rows are written
    // (see Drain). False, and nothing more is written, once the record's plots are not those whose
    // columns the first rows were written with (a plug-in that starts a plot late): the table must
    // then be written whole.
    bool Computed(const CQWBaseData& record, std::size_t end, std::shared_ptr<const TimeColumn> times,
                  std::size_t timesFirst);

    // Once computing has ended: whether the plots still hold, for every row handed on, the values it
    // was written with. A plug-in that plotted earlier bars again in a later call (as one that plots
    // with a lookback does) makes it false: the table must then be written whole.
    bool StillAsWritten(const CQWBaseData& record);

    // Waits until every row handed on is written, so that the bars they were read from may move.
    void Drain();

    // Waits until every row handed on is written; throws what writing them threw.
    void Finish();

    bool Abandoned() const { return abandoned_; }

private:
    // Rows bar First on, Rows of them: their bars, and the copies of their plot values that Plots
    // views, both from bar First on.
    struct Piece {
        bool Header = false;
        ValueColumns Columns;  // for the header
        const BarRecord* Bars = nullptr;
        std::vector<std::vector<double>> Values;
        std::vector<std::vector<std::uint8_t>> Plotted;
        std::vector<PlotView> Plots;
        std::size_t First = 0;
        std::size_t Rows = 0;
        std::shared_ptr<const TimeColumn> Times;
        std::size_t TimesFirst = 0;  // relative to bar First
    };
    // What a piece's rows were written with: a digest of its plot values, made by the writer, for
    // StillAsWritten.
    struct Written {
        std::size_t First = 0;
        std::size_t Rows = 0;
        std::uint64_t Digest = 0;
    };
    void Write();

    const CsvLayout layout_;
    OutputFile& values_;
    const unsigned threads_;
    // The computing thread's alone.
    std::vector<std::string> names_;  // the columns, from the first piece on
    bool started_ = false;
    bool abandoned_ = false;
    std::size_t handedOn_ = 0;  // rows handed on

    HandOverQueue<Piece> pieces_;  // to the writer; dropped by it when writing failed
    std::mutex writtenMutex_;
    std::vector<Written> written_;  // by the writer, under writtenMutex_
    std::exception_ptr error_;      // the writer's, set before it drops pieces_; read once it is joined
    // Last, so that it starts once everything it uses is made and, destroyed first, is joined before
    // any of it goes.
    std::jthread writer_;
};
