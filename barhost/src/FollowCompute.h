// The compute step of --follow: the record, and the bars placed in it as they come.
#pragma once

#include "CQWBaseData.h"
#include "PluginModule.h"
#include "src/FollowFeed.h"
#include "src/Job.h"
#include "src/Reporter.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

// Each batch of bars is placed in the record: a bar later than the last is appended; a bar with the
// time of one already there is its new version (the bar still forming, or a late correction of an
// earlier one) and replaces it; a late row whose time no bar has is refused with a warning. The
// plug-in then computes from the first bar that changed to the last (the record rewound to that bar
// first), so that the last value of every bar equals that of a batch run over the last version of
// every bar. After a followed file was read again from its start, the bars seen are checked against
// those that come, and the record starts afresh when they differ.
class FollowCompute {
public:
    FollowCompute(const Job& job, const CPluginModule& plugin, const FollowFeed& feed, Reporter& reporter);

    struct Step {
        bool Failed = false;               // the plug-in failed, and that was said
        std::optional<std::size_t> First;  // the first bar computed, if any was
        bool Afresh = false;               // the record started afresh: none of its rows is out
    };
    // Places the bars of fresh, taken out of it, and computes.
    Step Add(std::vector<BarRecord>& fresh);
    // Where a pipe's bars may be taken to straight away: the record's bars (null while a followed
    // file is read again and checked). Then the bars from before on are placed and computed.
    std::vector<BarRecord>* TakeInto();
    Step Appended(std::size_t before);
    // The history is in: room for many more bars, once.
    void CaughtUp();
    // The followed file is read again from its start.
    void Restarted();

    const CQWBaseData& Record() const { return *record_; }
    const std::vector<BarRecord>& Bars() const;

private:
    void MakeRoom(std::size_t needed, std::size_t batch);
    Step Compute(std::size_t first);
    bool Resync(const BarRecord& bar, std::size_t& first, bool& afresh);
    void RefuseInserted(const BarRecord& bar, const BarRecord& last);

    const Job& job_;
    const CPluginModule& plugin_;
    const FollowFeed& feed_;
    Reporter& reporter_;
    std::unique_ptr<CQWBaseData> record_;
    bool reserved_ = false;
    // After the followed file was truncated or replaced: its bars are checked against those seen
    // until one comes that is not older than the last; these are the ones checked.
    bool resyncing_ = false;
    std::vector<BarRecord> resyncBars_;
};
