// The row writer of --follow: the values output and the rows written to it as bars are computed.
#pragma once

#include "CQWBaseData.h"
#include "PluginModule.h"
#include "src/FileIo.h"
#include "src/FollowFeed.h"
#include "src/Job.h"
#include "src/Reporter.h"
#include "src/ValueTable.h"

#include <concurrency/HandOverQueue.h>
#include <reader/TimeColumn.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The output (standard output, or -o FILE emptied when the first rows are ready and written in place)
// gets the header row, then the rows of the bars computed, from the first that changed: a row written
// again replaces the rows from its time on. A long history's rows are formatted and written by a writer
// thread of their own while the next bars compute.
class FollowRows {
public:
    FollowRows(const Job& job, const CPluginModule& plugin, const FollowFeed& feed, Reporter& reporter);
    // Rows not yet written behind are dropped; the writer ends after the rows it is writing (writer_ is
    // joined as the first member to go).
    ~FollowRows();
    FollowRows(const FollowRows&) = delete;
    FollowRows& operator=(const FollowRows&) = delete;

    // Throws std::runtime_error naming the output.
    void Open();
    // The rows of bars first to the last; returns an exit status. behind: many rows (a history
    // caught up on) are handed to the writer, a thread of its own that formats and writes them from
    // copies of their values taken here, while the caller goes on; for a stream that only a pipe's
    // reader feeds. A failure of theirs is returned by the next Write or by AllWritten.
    int Write(const CQWBaseData& record, std::size_t first, bool behind = false);
    // Waits until the rows handed on are written; returns their exit status.
    int AllWritten();
    // The record started afresh: the header row again, and every row after it.
    void Afresh() {
        AllWritten();
        headerWritten_ = false;
        rowsAgain_ = rowsAgain_ || rowsOut_ > 0;
    }
    // Called with the feed held, as bars are taken from a pipe's reader: the time of the last of
    // them is written as it is now, though the reader may read a new version of that bar meanwhile,
    // with the same instant written in another way.
    void HoldLastTime(std::span<const BarRecord> taken, const std::vector<BarRecord>& bars);
    // Returns the exit status, exit or a failure to finish the output.
    int Commit(int exit);
    // A file (not a stream) that got rows again: the table of the bars as they are now, each once and
    // in order, as a new file to be published over it (after Commit); nothing for a file that holds
    // that table already, or for a stream, whose reader has had the rows as they came.
    std::unique_ptr<OutputFile> FinalTable(const CQWBaseData& record) const;
    bool Opened() const { return values_ != nullptr; }
    bool IsStream() const { return values_->IsStream(); }
    const std::string& Path() const { return values_->Path(); }

private:
    // The rows of bars from First on, as they were when handed on. Once written, their room is used
    // again for later rows (handed back through spent_), so that copying them meets no page fault.
    struct RowsBehind {
        std::string Header;  // written first, when not empty: the file is emptied by the writer
        std::size_t First = 0;
        std::vector<std::int64_t> Instants;
        TimeColumn Times;  // theirs, from bar First on: the writer needs no feed
        std::vector<std::vector<double>> Values;
        std::vector<std::vector<std::uint8_t>> Plotted;
        std::optional<std::size_t> HeldIndex;
        std::string HeldText;
        CsvLayout Layout;
    };
    // The feed held.
    void CopyRows(RowsBehind& rows, const std::vector<BarRecord>& bars, std::size_t first) const;
    void WriteBehind(const RowsBehind& rows);
    void WriteRowsBehind();
    int Outcome(const std::function<void()>& write);
    void AppendRow(std::string& out, std::span<const PlotView> plots, std::size_t index,
                   std::int64_t time) const;

    const Job& job_;
    const CPluginModule& plugin_;
    const FollowFeed& feed_;
    Reporter& reporter_;
    std::unique_ptr<OutputFile> values_;
    bool headerWritten_ = false;
    std::size_t rowsOut_ = 0;  // rows written since the last header
    bool rowsAgain_ = false;   // a row, or the header, was written again
    ValueColumns columns_;
    bool warnedNewPlot_ = false;
    struct HeldTime {
        std::size_t Index;
        std::string Text;
    };
    std::optional<HeldTime> heldTime_;
    // To the writer, at most RowsAhead copies waiting; dropped by the writer when writing failed.
    HandOverQueue<RowsBehind> behind_;
    HandOverQueue<RowsBehind> spent_;  // rows written, back from the writer, whose room is used again
    std::atomic<int> behindExit_;      // the writer's failure, set before it drops behind_
    // Last, so that, destroyed first, it is joined before anything it uses goes; started with the
    // first rows written behind.
    std::jthread writer_;
};
