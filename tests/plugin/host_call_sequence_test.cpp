// The host operations of one bar, call by call: which operation, the bar and stream the host saw,
// the arguments and the order. The record is fetched through GetBaseData afresh for every adapter call,
// twice more by the formula body and once by the cumulative sum.
#include "support/CallRecorder.h"
#include "support/LoadedPlugin.h"
#include "support/Records.h"
#include "support/SameDouble.h"

#include "runtime/TolerantCompare.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Step {
    CHostOp Op;
    std::int32_t BarsAgo;
};

// The adapter calls of one bar, in order; IIF only when the divisor is not zero.
const std::vector<Step> BarSteps = {
    {CHostOp::High, 0},  {CHostOp::Close, 1},      {CHostOp::Abs, 0},    // high gap
    {CHostOp::Low, 0},   {CHostOp::Close, 1},      {CHostOp::Abs, 0},    // low gap
    {CHostOp::High, 0},  {CHostOp::Low, 0},        {CHostOp::Abs, 0},    // range
    {CHostOp::Close, 1}, {CHostOp::Open, 1},       {CHostOp::Abs, 0},    // previous body
    {CHostOp::Close, 0}, {CHostOp::Close, 1},      {CHostOp::Close, 1},  // move
    {CHostOp::Open, 1},  {CHostOp::Close, 0},      {CHostOp::Open, 0},
    {CHostOp::IIF, 0},   {CHostOp::CurrentBar, 0}, {CHostOp::PlotNumeric, 0},
};

double PriceOf(const BarRecord& bar, CHostOp op) {
    switch (op) {
    case CHostOp::High: return bar.High;
    case CHostOp::Low: return bar.Low;
    case CHostOp::Open: return bar.Open;
    default: return bar.Close;
    }
}

// The calls of the bar at index `bar`, each preceded by the GetBaseData of its adapter.
std::vector<CHostCall> ExpectedCalls(const CQWBaseData& record, std::int32_t bar, bool zeroDivisor,
                                     double total) {
    const std::vector<BarRecord>& bars = PrimaryStream(record)->Bars;
    std::vector<CHostCall> calls;
    auto add = [&](CHostOp op, std::int32_t hostBar, double result) {
        CHostCall call;
        call.Op = op;
        call.CurBar = hostBar;
        call.Result = result;
        calls.push_back(call);
        return &calls.back();
    };
    add(CHostOp::GetBaseData, bar, 0.0);
    std::vector<double> results;
    for (const Step& step : BarSteps) {
        if (step.Op == CHostOp::IIF && zeroDivisor) {
            continue;
        }
        if (step.Op == CHostOp::CurrentBar) {
            add(CHostOp::GetBaseData, bar, 0.0);  // the argument series
            add(CHostOp::GetBaseData, bar, 0.0);  // the sum's own series
        }
        add(CHostOp::GetBaseData, bar, 0.0);
        const std::int32_t hostBar = bar - step.BarsAgo < 0 ? 0 : bar - step.BarsAgo;
        const std::size_t n = results.size();
        CHostCall* call = add(step.Op, hostBar, 0.0);
        switch (step.Op) {
        case CHostOp::Abs:
            call->Number[0] = results[n - 2] - results[n - 1];
            call->Result = call->Number[0] < 0 ? -call->Number[0] : call->Number[0];
            break;
        case CHostOp::IIF:
            call->Flag = DblGreater(results[2], results[5]);
            call->Number = {results[2], results[5]};
            call->Result = call->Flag ? results[2] : results[5];
            break;
        case CHostOp::CurrentBar: call->Result = bar; break;
        case CHostOp::PlotNumeric:
            call->Number = {total, 0.0};
            call->Integer = {-1, 0};
            call->Result = total;
            break;
        default: call->Result = PriceOf(bars[static_cast<std::size_t>(hostBar)], step.Op); break;
        }
        results.push_back(call->Result);
    }
    add(CHostOp::BarCheckout, bar, 0.0);
    // Every call but the first GetBaseData comes after an adapter has pointed DataIndex at stream 0.
    for (CHostCall& call : calls) {
        call.DataIndex = 0;
    }
    return calls;
}

void ExpectSameCalls(const std::vector<RecordedCall>& actual, const std::vector<CHostCall>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const CHostCall& a = actual[i].Call;
        const CHostCall& e = expected[i];
        SCOPED_TRACE("call " + std::to_string(i) + ": " + std::string(HostOpName(e.Op)));
        EXPECT_EQ(HostOpName(a.Op), HostOpName(e.Op));
        EXPECT_EQ(a.CurBar, e.CurBar);
        EXPECT_EQ(a.DataIndex, e.DataIndex);
        EXPECT_SAME_DOUBLE(a.Number[0], e.Number[0]);
        EXPECT_SAME_DOUBLE(a.Number[1], e.Number[1]);
        EXPECT_EQ(a.Integer, e.Integer);
        EXPECT_EQ(a.Flag, e.Flag);
        EXPECT_SAME_DOUBLE(a.Result, e.Result);
        EXPECT_EQ(actual[i].Text, e.Op == CHostOp::PlotNumeric ? "ASI" : "");
    }
}

}  // namespace

// One call per bar of the worked example; each bar's calls are checked on their own.
TEST(HostCallSequence, EachBarMakesTheTableOfCallsInOrder) {
    struct Case {
        std::int32_t Bar;
        bool ZeroDivisor;
        const char* What;
    };
    const std::vector<Case> cases = {
        {0, false, "bar 0: the bar before is bar 0 itself"},
        {1, false, "an ordinary bar"},
        {2, false, "the second case of the divisor"},
        {3, true, "a zero divisor: no IIF"},
    };
    const LoadedPlugin plugin;
    auto record = MakeRecord(WorkedExampleBars());
    CallRecorder recorder;
    record->Observer = &recorder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        recorder.Calls.clear();
        record->CurBar = c.Bar;
        plugin.Execute(record.get());
        // Later bars follow; keep the calls up to this bar's BarCheckout.
        std::vector<RecordedCall> thisBar;
        ASSERT_FALSE(recorder.Calls.empty());
        EXPECT_EQ(recorder.Calls.front().Call.Op, CHostOp::Construct);
        for (std::size_t i = 1; i < recorder.Calls.size(); ++i) {
            thisBar.push_back(recorder.Calls[i]);
            if (recorder.Calls[i].Call.Op == CHostOp::BarCheckout) {
                break;
            }
        }
        const double total = record->Plots.at("ASI").Values[static_cast<std::size_t>(c.Bar)];
        ExpectSameCalls(thisBar, ExpectedCalls(*record, c.Bar, c.ZeroDivisor, total));
        EXPECT_EQ(recorder.Calls.back().Call.Op, CHostOp::Destroy);
    }
}
