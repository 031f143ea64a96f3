#include "src/FollowCompute.h"

#include "src/PluginCall.h"

#include "HostRecord.h"
#include "RecordRoom.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

namespace {

bool SameBar(const BarRecord& a, const BarRecord& b) {
    return a.Time == b.Time && a.Open == b.Open && a.High == b.High && a.Low == b.Low && a.Close == b.Close;
}

// The index of the first bar not before time (bars.size() when none is).
std::size_t AtOrAfter(const std::vector<BarRecord>& bars, std::int64_t time) {
    return static_cast<std::size_t>(
        std::lower_bound(bars.begin(), bars.end(), time,
                         [](const BarRecord& bar, std::int64_t t) { return bar.Time < t; }) -
        bars.begin());
}

// Whether every bar of fresh is later than the one before it, the first later than last (if any).
bool AllAfter(std::span<const BarRecord> fresh, const BarRecord* last) {
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        const BarRecord* before = i > 0 ? &fresh[i - 1] : last;
        if (before != nullptr && fresh[i].Time <= before->Time) {
            return false;
        }
    }
    return true;
}

// A batch of this many bars is a history caught up on; it gets room for at least CatchUpRoomLeast
// bars (some 300 MB of address space, written only as bars come), so that a history of millions of
// bars is not moved on its way in.
constexpr std::size_t CatchUpBars = std::size_t{1} << 16;
constexpr std::size_t CatchUpRoomLeast = std::size_t{1} << 22;

}  // namespace

FollowCompute::FollowCompute(const Job& job, const CPluginModule& plugin, const FollowFeed& feed,
                             Reporter& reporter)
    : job_(job), plugin_(plugin), feed_(feed), reporter_(reporter), record_(MakeRecord({}, job.Name)) {}

const std::vector<BarRecord>& FollowCompute::Bars() const { return PrimaryBars(*record_); }

void FollowCompute::CaughtUp() {
    // From here bars come one by one, each of which would otherwise regrow the record's containers,
    // all at once, at some live bar. The host owns them, so it makes room: an eighth more, and 65536
    // bars, as address space only (the record of every followed input would hold it written).
    if (!reserved_ && !Bars().empty()) {
        GoLive(*record_, LiveHeadroom{.Bars = Bars().size() / 8 + 65536, .Touched = false});
        reserved_ = true;
    }
}

void FollowCompute::Restarted() {
    resyncing_ = !Bars().empty();
    resyncBars_.clear();
}

// A bar of a file read again from its start: true while it is one already seen. When the file turns
// out not to continue them, the record starts afresh, and first is 0.
bool FollowCompute::Resync(const BarRecord& bar, std::size_t& first, bool& afresh) {
    const std::vector<BarRecord>& bars = Bars();
    if (bars.empty()) {
        resyncing_ = false;
        return false;
    }
    if (feed_.HasTime()) {
        if (bar.Time >= bars.back().Time) {
            // The first bar past those seen (or the last one seen, as it was or a new version of
            // it): the file continues them.
            resyncing_ = false;
            resyncBars_.clear();
            return SameBar(bars.back(), bar);
        }
        const std::size_t seen = AtOrAfter(bars, bar.Time);
        if (seen < bars.size() && SameBar(bars[seen], bar)) {
            resyncBars_.push_back(bar);
            return true;
        }
    }
    // Not the bars seen: the file is new, and its bars so far start the record afresh.
    reporter_.Say(job_.Name + ": the new contents do not continue the " + std::to_string(bars.size()) +
                  " bars seen: starting afresh from its first bar");
    std::vector<BarRecord> start = std::move(resyncBars_);
    resyncBars_.clear();
    resyncing_ = false;
    record_ = MakeRecord(std::move(start), job_.Name);
    reserved_ = false;
    afresh = true;
    first = 0;
    return false;
}

// A row with a time before the forming bar's that no bar has: the bars computed stay as they are.
void FollowCompute::RefuseInserted(const BarRecord& bar, const BarRecord& last) {
    reporter_.Say("warning: " + job_.Name + ": skipped a row for " + feed_.TimeText(bar.Time) +
                  ", after the bar of " + feed_.TimeText(last.Time) +
                  ": no bar has that time, and a bar cannot be put among those computed");
}

// The plug-in's series and plots grow with the bars; the host makes room for them all, ahead.
// Catching up on a long history (batch bars at once), room for millions of bars, so that the history
// is not moved on its way in: room is address space alone until it is written.
void FollowCompute::MakeRoom(std::size_t needed, std::size_t batch) {
    if (batch >= CatchUpBars && !HasRoomFor(*record_, needed)) {
        ReserveFor(*record_, std::max(needed * CatchUpGrowth, CatchUpRoomLeast));
    }
    ReserveAhead(*record_, needed);
}

std::vector<BarRecord>* FollowCompute::TakeInto() { return resyncing_ ? nullptr : &PrimaryBars(*record_); }

FollowCompute::Step FollowCompute::Appended(std::size_t before) {
    std::vector<BarRecord>& bars = PrimaryBars(*record_);
    const std::span<const BarRecord> taken = std::span<const BarRecord>(bars).subspan(before);
    if (feed_.HasTime() && !AllAfter(taken, before > 0 ? &bars[before - 1] : nullptr)) {
        // A new version of a bar, or a correction: placed one by one.
        std::vector<BarRecord> fresh(taken.begin(), taken.end());
        bars.resize(before);
        return Add(fresh);
    }
    MakeRoom(bars.size(), taken.size());
    return Compute(before);
}

FollowCompute::Step FollowCompute::Compute(std::size_t first) {
    Step step;
    if (first >= Bars().size()) {
        return step;
    }
    if (!CallPlugin(plugin_, *record_, static_cast<std::int32_t>(first), job_.Name,
                    "; the rows before it were written, nothing more", reporter_)) {
        step.Failed = true;
        return step;
    }
    step.First = first;
    return step;
}

FollowCompute::Step FollowCompute::Add(std::vector<BarRecord>& fresh) {
    Step step;
    const bool hasTime = feed_.HasTime();
    MakeRoom(Bars().size() + fresh.size(), fresh.size());
    std::vector<BarRecord>* bars = &PrimaryBars(*record_);
    std::size_t first = bars->size();
    // A history caught up on: bars that all come after the last one, appended at once.
    if (!resyncing_ && (!hasTime || AllAfter(fresh, bars->empty() ? nullptr : &bars->back()))) {
        bars->insert(bars->end(), fresh.begin(), fresh.end());
        fresh.clear();
    }
    for (const BarRecord& bar : fresh) {
        if (resyncing_) {
            if (Resync(bar, first, step.Afresh)) {
                continue;
            }
            // The record may have started afresh.
            bars = &PrimaryBars(*record_);
            first = std::min(first, bars->size());
        }
        if (hasTime && !bars->empty() && bar.Time <= bars->back().Time) {
            // The forming bar again, or a late correction of an earlier one: that bar and every bar
            // after it are computed again.
            const std::size_t at = AtOrAfter(*bars, bar.Time);
            if ((*bars)[at].Time != bar.Time) {
                RefuseInserted(bar, bars->back());
                continue;
            }
            if (at + 1 < bars->size() && SameBar((*bars)[at], bar)) {
                continue;  // an earlier bar sent again as it was
            }
            (*bars)[at] = bar;
            first = std::min(first, at);
        } else {
            bars->push_back(bar);
        }
    }
    fresh.clear();
    const bool afresh = step.Afresh;
    step = Compute(first);
    step.Afresh = afresh;
    return step;
}
