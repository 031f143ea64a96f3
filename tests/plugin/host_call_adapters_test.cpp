// Host-call adapters: the bar and stream the host sees, the lookback bookkeeping, and what they put
// back. Also the stand-in host's reads of bars and streams that do not exist.
#include "support/CallRecorder.h"
#include "support/Records.h"
#include "support/SameDouble.h"

#include "runtime/HostCallAdapters.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Bar i closes at 100 + i, so a result tells which bar the host read.
std::unique_ptr<CQWBaseData> NumberedBars(int count) {
    std::vector<Ohlc> bars;
    for (int i = 0; i < count; ++i) {
        const double c = 100 + i;
        // The fields run open, high, low, close: bar 3 is 102.5, 104, 102, 103, so within one bar
        // the four prices differ and a mix-up between them shows.
        bars.push_back({c - 0.5, c + 1, c - 1, c});
    }
    return MakeRecord(bars);
}

using Adapter = std::function<double(CSysFuncBase*, std::int32_t, std::int32_t)>;

// The lambdas bring adapters with extra parameters to one signature by fixing those arguments, and
// turn the integer result of SysCurrentBar into a double. The lookback test drops the result and
// looks only at the bookkeeping, so the fixed values do not matter there.
const std::vector<std::pair<std::string, Adapter>> EveryAdapter = {
    {"SysHigh", SysHigh},
    {"SysLow", SysLow},
    {"SysOpen", SysOpen},
    {"SysClose", SysClose},
    {"SysCurrentBar",
     [](CSysFuncBase* f, std::int32_t d, std::int32_t b) { return double(SysCurrentBar(f, d, b)); }},
    {"SysAbs", [](CSysFuncBase* f, std::int32_t d, std::int32_t b) { return SysAbs(f, d, b, -2.5); }},
    {"SysIIF",
     [](CSysFuncBase* f, std::int32_t d, std::int32_t b) { return SysIIF(f, d, b, false, 1.0, 2.0); }},
    {"SysPlotNumeric", [](CSysFuncBase* f, std::int32_t d, std::int32_t b) {
         return SysPlotNumeric(f, d, b, "ASI", 3.0, 0.0, -1, 0);
     }}};

}  // namespace

// The bar wanted is CurBar minus BarsAgo. The host is shown that bar held within 0 and INT32_MAX,
// and what lies below 0 is the shortfall, itself capped at INT32_MAX. Only a shortfall larger than
// the stored deficit replaces it and sets BarsBackExceeded. From bar 5, 9 back wants bar -4: a
// deficit of 3 becomes 4 with the flag set, while a deficit of 4 stays and the flag remains 0.
TEST(HostCallAdapters, LookbackDeficitRuleForEveryAdapter) {
    struct Case {
        std::string What;
        std::int32_t Bar;
        std::int32_t BarsAgo;
        std::int32_t StartDeficit;
        std::int32_t HostBar;
        std::int32_t Deficit;
        std::int32_t Exceeded;
    };
    // The numbers in a row are the bar, the bars ago and the deficit before the call, then the
    // host's bar, the deficit and the flag after it. The rows with INT32_MIN or INT32_MAX need a
    // difference wider than 32 bits: 5 - INT32_MIN is 2^31 + 5.
    const std::vector<Case> cases = {
        {"bar 0, one bar back: served from bar 0, 1 short", 0, 1, 0, 0, 1, 1},
        {"bar 5, the current bar", 5, 0, 0, 5, 0, 0},
        {"bar 5, one bar back", 5, 1, 0, 4, 0, 0},
        {"bar 5, exactly bar 0", 5, 5, 0, 0, 0, 0},
        {"bar 5, 2 bars short", 5, 7, 0, 0, 2, 1},
        {"deficit 3, 2 short: unchanged", 5, 7, 3, 0, 3, 0},
        {"deficit 3, 4 short: raised", 5, 9, 3, 0, 4, 1},
        {"deficit 4, 4 short again: unchanged", 5, 9, 4, 0, 4, 0},
        {"a bar after the current one", 2, -1, 0, 3, 0, 0},
        {"the furthest lookback", 0, INT32_MAX, 0, 0, INT32_MAX, 1},
        {"the furthest look ahead", 5, INT32_MIN, 0, INT32_MAX, 0, 0},
        {"from a negative CurBar", -3, 0, 0, 0, 3, 1},
        {"from the lowest CurBar, far back", INT32_MIN, INT32_MAX, 0, 0, INT32_MAX, 1},
    };
    for (const auto& [name, adapter] : EveryAdapter) {
        for (const Case& c : cases) {
            SCOPED_TRACE(name + ": " + c.What);
            // Each case needs a fresh record, since the deficit and the flag outlast a call.
            auto record = NumberedBars(10);
            CallRecorder recorder;
            record->Observer = &recorder;
            record->CurBar = c.Bar;
            // A stream number the call does not ask for, so that the 0 found during and after the
            // call must come from the adapter. Unlike CurBar, DataIndex is not put back.
            record->DataIndex = 7;
            record->BarsBackDeficit = c.StartDeficit;
            CSystemFuncs funcs(record.get());
            // Making the function object is itself reported to the observer, so that entry is
            // dropped before counting.
            recorder.Calls.clear();
            adapter(&funcs, 0, c.BarsAgo);

            // GetBaseData, then the host operation itself, exactly once.
            ASSERT_EQ(recorder.Calls.size(), 2u);
            EXPECT_EQ(recorder.Calls[0].Call.Op, CHostOp::GetBaseData);
            // The recorder holds CurBar as it was during the host call, which is how the shifted
            // bar can be seen although the record has its own value back afterwards.
            EXPECT_EQ(recorder.Calls[1].Call.CurBar, c.HostBar);
            EXPECT_EQ(recorder.Calls[1].Call.DataIndex, 0);
            EXPECT_EQ(record->CurBar, c.Bar);
            EXPECT_EQ(record->DataIndex, 0);
            EXPECT_EQ(record->BarsBackDeficit, c.Deficit);
            EXPECT_EQ(record->BarsBackExceeded, c.Exceeded);
        }
    }
}

TEST(HostCallAdapters, PassArgumentsAndResultsUnchanged) {
    auto record = NumberedBars(10);
    CallRecorder recorder;
    record->Observer = &recorder;
    record->CurBar = 4;
    CSystemFuncs funcs(record.get());
    // From bar 4, one back is bar 3, which closes at 103; the low two back is 102 - 1, and the
    // open four back is bar 0's 99.5.
    EXPECT_SAME_DOUBLE(SysClose(&funcs, 0, 1), 103.0);
    EXPECT_SAME_DOUBLE(SysHigh(&funcs, 0, 0), 105.0);
    EXPECT_SAME_DOUBLE(SysLow(&funcs, 0, 2), 101.0);
    EXPECT_SAME_DOUBLE(SysOpen(&funcs, 0, 4), 99.5);
    EXPECT_EQ(SysCurrentBar(&funcs, 0, 0), 4);
    EXPECT_EQ(SysCurrentBar(&funcs, 0, 3), 1);
    // A plain x < 0 ? -x : x would hand back -0.0 here, because -0.0 is not less than zero.
    EXPECT_SAME_DOUBLE(SysAbs(&funcs, 0, 0, -0.0), 0.0);
    EXPECT_SAME_DOUBLE(SysAbs(&funcs, 0, 0, -INFINITY), INFINITY);
    EXPECT_TRUE(std::isnan(SysAbs(&funcs, 0, 0, NAN)));
    EXPECT_SAME_DOUBLE(SysIIF(&funcs, 0, 0, true, 1.5, 2.5), 1.5);
    EXPECT_SAME_DOUBLE(SysIIF(&funcs, 0, 0, false, 1.5, 2.5), 2.5);
    EXPECT_SAME_DOUBLE(SysPlotNumeric(&funcs, 0, 0, "X", 6.25, 0.0, -1, 0), 6.25);
    EXPECT_SAME_DOUBLE(record->Plots.at("X").Values.at(4), 6.25);

    const RecordedCall plot = recorder.Only(CHostOp::PlotNumeric).at(0);
    EXPECT_EQ(plot.Text, "X");
    EXPECT_SAME_DOUBLE(plot.Call.Number[0], 6.25);
    EXPECT_SAME_DOUBLE(plot.Call.Number[1], 0.0);
    EXPECT_EQ(plot.Call.Integer, (std::array<std::int32_t, 2>{-1, 0}));
    // Two IIF calls were recorded; the first is the one made with a true condition.
    const RecordedCall iif = recorder.Only(CHostOp::IIF).at(0);
    EXPECT_TRUE(iif.Call.Flag);
    EXPECT_EQ(iif.Call.Number, (std::array<double, 2>{1.5, 2.5}));
}

TEST(HostCallAdapters, CurBarIsPutBackWhenTheHostThrows) {
    class Throwing : public CHostObserver {
    public:
        void OnCall(const CHostCall& call) override {
            // Only Close fails, so the GetBaseData call that the adapter makes first still goes
            // through.
            if (call.Op == CHostOp::Close) {
                throw std::runtime_error("host failure");
            }
        }
    } observer;
    auto record = NumberedBars(10);
    // Three back from bar 0 is 3 short, which a call that returned would have left in
    // BarsBackDeficit.
    record->CurBar = 0;
    CSystemFuncs funcs(record.get());
    record->Observer = &observer;
    EXPECT_THROW(SysClose(&funcs, 0, 3), std::runtime_error);
    EXPECT_EQ(record->CurBar, 0);
    // The host call did not return, so no shortfall was recorded for it.
    EXPECT_EQ(record->BarsBackDeficit, 0);
}

TEST(HostCallAdapters, RejectAFunctionObjectOfAnotherType) {
    // It shares the base class but is no CSystemFuncs. With a null record behind it, the adapter
    // has to refuse it before using any record.
    class OtherFuncs : public CSysFuncBase {
    public:
        CQWBaseData* GetBaseData() override { return nullptr; }
    } other;
    EXPECT_THROW(SysClose(&other, 0, 0), std::bad_cast);
}

// The price methods are called directly, because an adapter would first bring a negative bar up to
// 0 and set DataIndex itself.
TEST(StandInHost, ReadsOfMissingBarsAndStreamsGiveNaN) {
    struct Case {
        std::string What;
        std::function<void(CQWBaseData&)> Shape;
    };
    // The record has bars 0 to 9 in stream 0 alone. For the wrapping cases, 107374183 * 40 is 2^32
    // + 24 and 357913942 * 12 is 2^32 + 8, so a wrapped offset would land near the start of real
    // data.
    const std::vector<Case> cases = {
        {"one past the last bar", [](CQWBaseData& r) { r.CurBar = 10; }},
        {"far past the last bar", [](CQWBaseData& r) { r.CurBar = INT32_MAX; }},
        {"a negative bar", [](CQWBaseData& r) { r.CurBar = -1; }},
        {"a stream that does not exist", [](CQWBaseData& r) { r.DataIndex = 1; }},
        {"a negative stream", [](CQWBaseData& r) { r.DataIndex = -1; }},
        // Offsets just past 2^32 bytes on a 32-bit target (107374183 bars of 40 bytes, 357913942
        // streams of 12), which wrap around to a few bytes when computed in its size_t.
        {"a bar whose offset passes 2^32 bytes", [](CQWBaseData& r) { r.CurBar = 107374183; }},
        {"a stream whose offset passes 2^32 bytes", [](CQWBaseData& r) { r.DataIndex = 357913942; }},
        {"no stream groups", [](CQWBaseData& r) { r.DataStreams = nullptr; }},
        {"an empty group", [](CQWBaseData& r) { r.Streams = {CStreamGroup{}}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto record = NumberedBars(10);
        // The record is reshaped before the function object is made, so the object starts out from
        // the altered streams.
        c.Shape(*record);
        CSystemFuncs funcs(record.get());
        EXPECT_TRUE(std::isnan(funcs.High()));
        EXPECT_TRUE(std::isnan(funcs.Low()));
        EXPECT_TRUE(std::isnan(funcs.Open()));
        EXPECT_TRUE(std::isnan(funcs.Close()));
    }
}

TEST(StandInHost, ReadsTheStreamThatDataIndexNames) {
    auto record = NumberedBars(3);
    record->Streams[0].push_back(CStreamRecord{{ToBar({1, 2, 3, 4})}});
    record->DataIndex = 1;
    CSystemFuncs funcs(record.get());
    EXPECT_SAME_DOUBLE(funcs.Close(), 4.0);
    EXPECT_EQ(funcs.GetBaseData(), record.get());
}

// The host library notes the stream its price reads use; whatever the observer does to the streams
// (new storage for the bars, another stream) is read as it left them, and a function object made
// after a host changed them reads the change.
TEST(StandInHost, PricesReadTheStreamsAsTheObserverAndTheHostLeftThem) {
    // The bars it takes out stay alive in it, so that reading them by mistake gives their values.
    class Reshaping : public CHostObserver {
    public:
        std::vector<BarRecord> Bars = {ToBar({7.0, 8.0, 6.0, 7.5}), ToBar({7.5, 9.0, 7.0, 8.5})};
        void OnBarCheckout(CQWBaseData& record) override {
            // The swap gives the record other storage with two bars; a read through the old
            // storage would still find 101.0 at bar 1 instead of 8.5.
            std::swap(record.Streams[0][0].Bars, Bars);
            record.Streams[0].push_back(CStreamRecord{{ToBar({1.0, 2.0, 0.5, 1.5})}});
        }
    } observer;
    auto record = NumberedBars(3);
    CSystemFuncs funcs(record.get());
    record->CurBar = 1;
    EXPECT_SAME_DOUBLE(funcs.Close(), 101.0);
    // Attached only after a first read, so the prices have already been read from the old storage
    // when the checkout changes it.
    record->Observer = &observer;
    funcs.BarCheckout();
    EXPECT_SAME_DOUBLE(funcs.Close(), 8.5);
    // The added stream has a single bar, so bar 1 is missing there and bar 0 closes at 1.5.
    record->DataIndex = 1;
    EXPECT_TRUE(std::isnan(funcs.Close()));
    record->CurBar = 0;
    EXPECT_SAME_DOUBLE(funcs.Close(), 1.5);

    record->Observer = nullptr;
    // DataIndex is still 1 and CurBar 0, so the emptied stream is the one read next.
    record->Streams[0][1].Bars.clear();
    CSystemFuncs again(record.get());
    EXPECT_TRUE(std::isnan(again.Close()));
}

TEST(StandInHost, PlotNumericKeepsValuesByNameAndBar) {
    auto record = NumberedBars(10);
    CSystemFuncs funcs(record.get());
    record->CurBar = 3;
    funcs.PlotNumeric("ASI", 1.0, 0.0, -1, 0);
    record->CurBar = 1;
    funcs.PlotNumeric("ASI", 2.0, 0.0, -1, 0);
    // A value for a bar outside 0 to 9 is still returned to the caller but leaves the series
    // untouched.
    for (std::int32_t noSuchBar : {-1, 10, INT32_MAX}) {
        record->CurBar = noSuchBar;
        EXPECT_SAME_DOUBLE(funcs.PlotNumeric("ASI", 9.0, 0.0, -1, 0), 9.0);
    }
    const CPlotSeries& plot = record->Plots.at("ASI");
    // The series reaches only to the highest bar plotted, 3, whatever the order of the calls; bars
    // skipped on the way are marked 0, and bar 0 holds NaN.
    EXPECT_EQ(plot.Plotted, (std::vector<std::uint8_t>{0, 1, 0, 1}));
    EXPECT_SAME_DOUBLE(plot.Values[1], 2.0);
    EXPECT_SAME_DOUBLE(plot.Values[3], 1.0);
    EXPECT_TRUE(std::isnan(plot.Values[0]));
}
