// The entry point's bar loop: which bars are computed, in which order, with one BarCheckout each and
// one function object per call, whatever the host leaves in CurBar or appends along the way.
#include "support/CallRecorder.h"
#include "support/LoadedPlugin.h"
#include "support/Records.h"

#include "common/Series.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// Every bar has a high above its low and a close away from its open, so neither the range nor the
// previous body is ever zero and no bar takes the carried value of a zero divisor.
const std::vector<Ohlc> FiveBars = {
    {10, 12, 9, 11}, {11, 13, 10, 12}, {12, 12.5, 11, 11.5}, {11.5, 14, 11, 13}, {13, 13.5, 12, 12.5}};

// The recorder's call list boiled down to what the loop tests compare: which bars were computed,
// and how often the plug-in checked out, constructed and destroyed.
struct LoopTrace {
    // Ordered and with repeats kept, so a bar computed twice or out of turn shows up as a
    // mismatch.
    std::vector<std::int32_t> ComputedBars;  // CurBar as the first price read of each bar saw it
    std::int32_t Checkouts = 0;
    std::int32_t Constructions = 0;
    std::int32_t Destructions = 0;
};

// Splits the flat call list into bars. The first High read opens a bar and records its CurBar,
// further High reads belong to the same bar, and BarCheckout closes it. High, High, BarCheckout,
// High at bars 0, 0, 0, 1 gives ComputedBars {0, 1} and one checkout. A bar that never read High
// would not be listed.
LoopTrace Trace(const CallRecorder& recorder) {
    LoopTrace trace;
    bool inBar = false;
    for (const RecordedCall& c : recorder.Calls) {
        switch (c.Call.Op) {
        case CHostOp::Construct: ++trace.Constructions; break;
        case CHostOp::Destroy: ++trace.Destructions; break;
        case CHostOp::BarCheckout:
            ++trace.Checkouts;
            // Without this reset only the first bar of a run would be listed.
            inBar = false;
            break;
        case CHostOp::High:
            if (!inBar) {
                trace.ComputedBars.push_back(c.Call.CurBar);
                inBar = true;
            }
            break;
        default: break;
        }
    }
    return trace;
}

// Half open: Range(3, 5) is {3, 4}, and a start at or past the end gives an empty list.
std::vector<std::int32_t> Range(std::int32_t from, std::int32_t to) {
    std::vector<std::int32_t> bars;
    for (std::int32_t bar = from; bar < to; ++bar) {
        bars.push_back(bar);
    }
    return bars;
}

}  // namespace

// Runs one Execute per entry value of CurBar. The loop starts at that bar, or at 0 when it is
// negative, and ends at the bar count.
TEST(BarLoop, EntryCurBarChoosesTheFirstBar) {
    struct Case {
        std::string What;
        std::size_t BarCount;
        std::int32_t EntryBar;
        std::vector<std::int32_t> Computed;
        // The last computed bar, not one past it: 4 for five bars. When nothing is computed the
        // entry value stays, even -3, so the clamp to bar 0 is not written back.
        std::int32_t CurBarOnReturn;
    };
    const std::vector<Case> cases = {
        {"from bar 0: every bar", 5, 0, Range(0, 5), 4},
        {"from bar 3: bars 3 and 4", 5, 3, Range(3, 5), 4},
        {"from the last bar: that bar alone", 5, 4, Range(4, 5), 4},
        {"at the bar count: nothing", 5, 5, {}, 5},
        {"beyond the bar count: nothing", 5, 7, {}, 7},
        {"the largest CurBar: nothing", 5, INT32_MAX, {}, INT32_MAX},
        {"no bars: nothing", 0, 0, {}, 0},
        {"a negative start is taken as bar 0", 5, -3, Range(0, 5), 4},
        {"a negative start on no bars: nothing", 0, -3, {}, -3},
    };
    const LoadedPlugin plugin;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Takes the first BarCount bars; a count of 0 gives a record with a stream but no bars in
        // it.
        auto record = MakeRecord({FiveBars.begin(), FiveBars.begin() + static_cast<long>(c.BarCount)});
        CallRecorder recorder;
        record->Observer = &recorder;
        record->CurBar = c.EntryBar;
        plugin.Execute(record.get());
        const LoopTrace trace = Trace(recorder);
        EXPECT_EQ(trace.ComputedBars, c.Computed);
        EXPECT_EQ(trace.Checkouts, static_cast<std::int32_t>(c.Computed.size()));
        // The function object is made and destroyed once even when no bar is computed.
        EXPECT_EQ(trace.Constructions, 1);
        EXPECT_EQ(trace.Destructions, 1);
        // Construct comes first and Destroy last, so every price read and checkout falls within
        // the object's life.
        EXPECT_EQ(recorder.Calls.front().Call.Op, CHostOp::Construct);
        EXPECT_EQ(recorder.Calls.back().Call.Op, CHostOp::Destroy);
        EXPECT_EQ(record->CurBar, c.CurBarOnReturn);
        // The plot appears with the first computed bar, so a run that computes nothing leaves no
        // empty plot behind.
        EXPECT_EQ(record->Plots.empty(), c.Computed.empty());
    }
}

// The host may change the record inside BarCheckout. The loop has to keep its own bar number and
// its own end, and must not hold on to bar addresses across the checkout.
TEST(BarLoop, BarCheckoutThatMovesCurBarOrAppendsBarsChangesNothingInTheLoop) {
    struct Case {
        std::string What;
        std::function<void(CQWBaseData&)> AtCheckout;
    };
    const std::vector<Case> cases = {
        {"moves CurBar back to 0", [](CQWBaseData& r) { r.CurBar = 0; }},
        {"moves CurBar past the end", [](CQWBaseData& r) { r.CurBar = 100; }},
        {"moves CurBar below 0", [](CQWBaseData& r) { r.CurBar = -5; }},
        {"appends a bar",
         [](CQWBaseData& r) {
             PrimaryBars(r).push_back(ToBar({1, 2, 0.5, 1.5}));
         }},
        {"appends many bars (the bar list moves)",
         [](CQWBaseData& r) {
             // Growing by 1000 forces the list into new storage, so a pointer or reference to a
             // bar taken before the checkout would dangle.
             PrimaryBars(r).resize(PrimaryBars(r).size() + 1000, ToBar({1, 2, 0.5, 1.5}));
         }},
    };
    const LoadedPlugin plugin;
    // The undisturbed run has no observer, so nothing touches its record during the loop.
    auto reference = MakeRecord(FiveBars);
    plugin.Execute(reference.get());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto record = MakeRecord(FiveBars);
        CallRecorder recorder;
        recorder.AtCheckout = c.AtCheckout;
        record->Observer = &recorder;
        plugin.Execute(record.get());
        const LoopTrace trace = Trace(recorder);
        // The end is fixed on entry: one bar appended at each of five checkouts leaves ten in the
        // list, yet only bars 0 to 4 are computed.
        EXPECT_EQ(trace.ComputedBars, Range(0, 5));
        EXPECT_EQ(trace.Checkouts, 5);
        // The formula found CurBar at the bar it computed: same values as an undisturbed run.
        EXPECT_EQ(PlottedAsi(*record), PlottedAsi(*reference));
        // Compares the stored series too, lengths included, which would differ if an appended bar
        // had been computed.
        EXPECT_EQ(record->SeriesData, reference->SeriesData);
    }
}

TEST(BarLoop, RecordsWithoutUsableStreamsComputeNothing) {
    const LoadedPlugin plugin;
    // Passes by returning; there is no record to check afterwards.
    plugin.Execute(nullptr);

    struct Case {
        std::string What;
        std::function<void(CQWBaseData&)> Shape;
    };
    const std::vector<Case> cases = {
        {"no stream groups pointer", [](CQWBaseData& r) { r.DataStreams = nullptr; }},
        {"no groups", [](CQWBaseData& r) { r.Streams.clear(); }},
        {"a group without streams", [](CQWBaseData& r) { r.Streams = {CStreamGroup{}}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto record = MakeRecord(FiveBars);
        c.Shape(*record);
        CallRecorder recorder;
        record->Observer = &recorder;
        plugin.Execute(record.get());
        EXPECT_EQ(Trace(recorder).Checkouts, 0);
        // The function object is still made here, unlike for a record of another layout, where
        // Execute makes no call at all.
        EXPECT_EQ(Trace(recorder).Constructions, 1);
        EXPECT_EQ(Trace(recorder).Destructions, 1);
        EXPECT_TRUE(record->SeriesIndex.empty());
        EXPECT_TRUE(record->Plots.empty());
        EXPECT_EQ(record->CurBar, 0);
    }
}

TEST(BarLoop, EveryBarRunsUnderTheEmptyInstancePath) {
    const LoadedPlugin plugin;
    auto record = MakeRecord(FiveBars);
    plugin.Execute(record.get());
    std::vector<std::string> keys;
    for (const auto& [key, slot] : record->SeriesIndex) {
        keys.push_back(key);
    }
    // An empty instance path makes each key start at the slash. Comparing the whole list also
    // catches an extra series, or a second set of keys made for a later bar.
    EXPECT_EQ(keys, (std::vector<std::string>{"/s_ASI,2/v1", "/s_ASI,3", "/v1"}));
}

TEST(BarLoop, AnExceptionAtBarCheckoutEndsTheCallAndReachesTheHost) {
    const LoadedPlugin plugin;
    auto record = MakeRecord(FiveBars);
    CallRecorder recorder;
    recorder.AtCheckout = [](CQWBaseData& r) {
        // Checkout follows the bar's computation, so bar 2 is already computed and stored when
        // this throws: three bars in the trace and three running totals.
        if (r.CurBar == 2) {
            throw std::runtime_error("host stops the run");
        }
    };
    record->Observer = &recorder;
    EXPECT_THROW(plugin.Execute(record.get()), std::runtime_error);
    EXPECT_EQ(Trace(recorder).ComputedBars, Range(0, 3));
    // The function object is destroyed while the exception unwinds through Execute.
    EXPECT_EQ(Trace(recorder).Destructions, 1);
    EXPECT_EQ(SeriesOf(*record, RunningTotalKey).size(), 3u);
}

// A record laid out by another build of the contract is not read beyond its layout fields: no
// function object, no bar, nothing written.
TEST(BarLoop, ARecordOfAnotherLayoutComputesNothing) {
    const struct {
        const char* Name;
        std::function<void(CQWBaseData&)> Mismatch;
    } cases[] = {
        {"a larger record", [](CQWBaseData& r) { r.StructSize += 8; }},
        {"a smaller record", [](CQWBaseData& r) { r.StructSize -= 8; }},
        {"a later interface version", [](CQWBaseData& r) { ++r.InterfaceVersion; }},
        {"interface version 0", [](CQWBaseData& r) { r.InterfaceVersion = 0; }},
    };
    const LoadedPlugin plugin;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto record = MakeRecord(FiveBars);
        CallRecorder recorder;
        record->Observer = &recorder;
        // A value other than 0, so that a reset of CurBar would be noticed.
        record->CurBar = 1;
        // Applied last, once the record is otherwise complete, so the layout field alone is what
        // makes Execute refuse it.
        c.Mismatch(*record);
        plugin.Execute(record.get());
        EXPECT_TRUE(recorder.Calls.empty());
        EXPECT_EQ(record->CurBar, 1);
        EXPECT_TRUE(record->Plots.empty());
        EXPECT_TRUE(record->SeriesIndex.empty());
        EXPECT_TRUE(record->SeriesData.empty());
        EXPECT_EQ(record->BarsBackDeficit, 0);
    }
}
