// The fuzz harness itself: its reference pass gives the worked example's values, the seed files decode
// into the cases they were written as, and every rule it checks fails when a plug-in breaks it.
#include "PluginModule.h"
#include "PrimaryStream.h"
#include "fuzzdriver/RecordCase.h"
#include "fuzzdriver/RecordRun.h"
#include "fuzzdriver/ReferenceAsi.h"

#include "common/Series.h"
#include "common/TestFiles.h"
#include "common/WorkedExample.h"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

RecordCase DecodeSeed(const std::string& name) {
    const std::string content = ReadFile(std::string(RECORD_SEED_DIR) + "/" + name);
    const std::vector<std::uint8_t> bytes(content.begin(), content.end());
    // ASSERT macros return without a value, so they cannot be used in a function that returns a
    // case; a seed that gave no bytes is reported here and decoding goes on with an empty input.
    EXPECT_FALSE(bytes.empty()) << "no seed " << name;
    return DecodeRecordCase(bytes);
}

// What keeps its default here, whereas Append sets it to AppendBars, so the default kind of a step
// has to be the one that calls the plug-in.
ScriptStep Execute(EntryBar entry, std::vector<CheckoutAction> checkouts = {}) {
    ScriptStep step;
    step.Entry = entry;
    step.Checkouts = std::move(checkouts);
    return step;
}

ScriptStep Append(std::vector<BarRecord> bars) {
    ScriptStep step;
    step.What = ScriptStep::Kind::AppendBars;
    step.Bars = std::move(bars);
    return step;
}

// The worked example computed from bar 0, then a new bar resumed at, then bar 0 recomputed.
RecordCase ThreeCalls() {
    RecordCase c;
    c.Bars = TheWorkedExample().Bars;
    // The calls cover bars 0 to 3, then bar 4 alone, then bars 0 to 4 again. Several broken
    // plug-ins below tell these calls apart by CurBar or by whether series exist yet, so a change
    // in the steps or their order can leave one without the call it acts on.
    c.Steps = {Execute(EntryBar::Zero), Append({{11, 12, 10, 11.5, 0}}), Execute(EntryBar::Next),
               Execute(EntryBar::Zero)};
    return c;
}

// Returns a reference, so that a broken plug-in can change the bars the real one reads. The record
// must have a primary stream, since the result is dereferenced at once.
std::vector<BarRecord>& Bars(CQWBaseData* record) { return PrimaryStream(*record)->Bars; }

}  // namespace

TEST(ReferencePass, GivesTheWorkedExampleBitForBit) {
    const WorkedExample& example = TheWorkedExample();
    const ReferencePass pass = ForwardPass(example.Bars, 0, 4);
    // Compared through Bits, without a tolerance, because the harness holds plug-ins to such a
    // pass so strictly that one step of nextafter counts as a difference, as a case below shows.
    EXPECT_EQ(Bits(pass.Total), Bits(example.Totals));
    EXPECT_EQ(pass.Swing[3], pass.Swing[2]) << "a flat bar after a doji carries the swing index";
}

TEST(SeedFiles, DecodeIntoTheCasesTheyDescribe) {
    const RecordCase worked = DecodeSeed("worked-example");
    EXPECT_EQ(worked.Streams, StreamShape::Primary);
    EXPECT_EQ(worked.Registry, RegistryShape::Empty);
    ASSERT_EQ(worked.Bars.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(worked.Bars[i].Open, TheWorkedExample().Bars[i].Open);
        EXPECT_EQ(worked.Bars[i].High, TheWorkedExample().Bars[i].High);
        EXPECT_EQ(worked.Bars[i].Low, TheWorkedExample().Bars[i].Low);
        EXPECT_EQ(worked.Bars[i].Close, TheWorkedExample().Bars[i].Close);
    }
    ASSERT_EQ(worked.Steps.size(), 1u);
    EXPECT_EQ(worked.Steps[0].Entry, EntryBar::Zero);

    const RecordCase hostile = DecodeSeed("hostile-registry");
    EXPECT_EQ(hostile.Registry, RegistryShape::Hostile);
    EXPECT_EQ(hostile.BarsBackDeficit, 3);
    EXPECT_EQ(hostile.Arrays.size(), 3u);
    ASSERT_EQ(hostile.Entries.size(), 5u);
    EXPECT_EQ(hostile.Entries[0].Key, "/v1");
    // -1 is no index at all, and 32767 is the largest std::int16_t, far beyond the three arrays of
    // this case.
    EXPECT_EQ(hostile.Entries[0].Slot, -1);
    EXPECT_EQ(hostile.Entries[4].Slot, 32767);

    const RecordCase nan = DecodeSeed("nan-bar");
    ASSERT_EQ(nan.Bars.size(), 3u);
    EXPECT_TRUE(std::isnan(nan.Bars[1].Close));

    const RecordCase full = DecodeSeed("near-full-registry");
    EXPECT_EQ(full.NearFullArrays, 32766u);
    EXPECT_EQ(full.Steps.size(), 3u);

    const RecordCase checkouts = DecodeSeed("checkout-actions");
    ASSERT_EQ(checkouts.Steps.size(), 2u);
    ASSERT_EQ(checkouts.Steps[0].Checkouts.size(), 3u);
    EXPECT_EQ(checkouts.Steps[0].Checkouts[0].CurBar, -5);
    EXPECT_EQ(checkouts.Steps[1].Checkouts[0].What, CheckoutAction::Kind::Stop);
}

TEST(HarnessRules, TheRealPluginKeepsThem) {
    const CPluginModule plugin = CPluginModule::Load(ASI_PLUGIN_PATH);
    // Comparing with an empty vector makes a failure print the findings. The broken plug-ins run
    // the same script, so once this passes, a finding there comes from what was broken.
    EXPECT_EQ(RunRecordCase(ThreeCalls(), plugin.Entry()), std::vector<std::string>{});
}

// Plug-ins broken on purpose, each in one way: the harness must report every one of them.
struct BrokenPlugin {
    const char* Name;
    const char* Reported;  // a word the finding must contain
    std::function<void(PluginEntry, CQWBaseData*)> Execute;
};

// Test listings name the broken plug-in, not its bytes.
void PrintTo(const BrokenPlugin& broken, std::ostream* out) { *out << broken.Name; }

class HarnessRulesFail : public testing::TestWithParam<BrokenPlugin> {};

TEST_P(HarnessRulesFail, OnAPluginThatBreaksOne) {
    const CPluginModule plugin = CPluginModule::Load(ASI_PLUGIN_PATH);
    const BrokenPlugin& broken = GetParam();
    const PluginEntry real = plugin.Entry();
    const std::vector<std::string> findings =
        RunRecordCase(ThreeCalls(), [&](CQWBaseData* record) { broken.Execute(real, record); });
    ASSERT_FALSE(findings.empty()) << broken.Name << " went unnoticed";
    // One breakage may trip several rules, so other findings are allowed; it is enough that one of
    // them contains the expected words.
    bool reported = false;
    for (const std::string& finding : findings) {
        reported = reported || finding.find(broken.Reported) != std::string::npos;
    }
    EXPECT_TRUE(reported) << "findings: " << testing::PrintToString(findings);
}

INSTANTIATE_TEST_SUITE_P(
    EachRule, HarnessRulesFail,
    testing::Values(BrokenPlugin{"skips the last bar", "bars plotted",
                                 [](PluginEntry real, CQWBaseData* record) {
                                     // The bar is copied before pop_back destroys it and put back
                                     // after the call, so the harness finds its input whole while
                                     // the real plug-in saw one bar fewer.
                                     const BarRecord last = Bars(record).back();
                                     Bars(record).pop_back();
                                     real(record);
                                     Bars(record).push_back(last);
                                 }},
                    BrokenPlugin{"leaves CurBar past the last bar", "CurBar on return",
                                 [](PluginEntry real, CQWBaseData* record) {
                                     real(record);
                                     ++record->CurBar;
                                 }},
                    BrokenPlugin{"lowers the lookback deficit", "BarsBackDeficit fell",
                                 [](PluginEntry real, CQWBaseData* record) {
                                     // Read before the real call, which moves CurBar. In
                                     // ThreeCalls it holds only for the call that resumes at bar
                                     // 4, after the call from bar 0 has left a deficit that can
                                     // fall.
                                     const bool resumes = record->CurBar > 0;
                                     real(record);
                                     if (resumes) {
                                         record->BarsBackDeficit = 0;
                                     }
                                 }},
                    BrokenPlugin{"clears BarsBackExceeded", "BarsBackExceeded changed",
                                 [](PluginEntry real, CQWBaseData* record) {
                                     const bool resumes = record->CurBar > 0;
                                     real(record);
                                     if (resumes) {
                                         record->BarsBackExceeded = 0;
                                     }
                                 }},
                    BrokenPlugin{"looks two bars back", "BarsBackDeficit is 2",
                                 [](PluginEntry real, CQWBaseData* record) {
                                     real(record);
                                     if (record->BarsBackDeficit == 1) {
                                         record->BarsBackDeficit = 2;
                                     }
                                 }},
                    BrokenPlugin{"drops a key", "was removed",
                                 [](PluginEntry real, CQWBaseData* record) {
                                     real(record);
                                     // CurBar stands at the last bar after a call, so this first
                                     // holds once bar 4 was added. The call over bars 0 to 3
                                     // leaves the key in, as a key must exist before a call to be
                                     // reported as removed.
                                     if (record->CurBar == 4) {
                                         record->SeriesIndex.erase("/v1");
                                     }
                                 }},
                    BrokenPlugin{"adds a key of its own", "added the key",
                                 [](PluginEntry real, CQWBaseData* record) {
                                     real(record);
                                     // The slot is the size before emplace_back: with two arrays
                                     // the key gets slot 2, which the next statement makes a valid
                                     // index. Reversing the two would point one past the end.
                                     record->SeriesIndex.emplace(
                                         "/v2", static_cast<std::int16_t>(record->SeriesData.size()));
                                     record->SeriesData.emplace_back();
                                 }},
                    BrokenPlugin{"rewrites an earlier bar", "outside the bars computed",
                                 [](PluginEntry real, CQWBaseData* record) {
                                     // Bar 0 is outside the bars computed only when the call
                                     // resumes later; a call from bar 0 computes it itself, so the
                                     // change would not break this rule.
                                     const bool resumes = record->CurBar > 0;
                                     real(record);
                                     if (resumes) {
                                         SeriesOf(*record, RunningTotalKey)[0] += 1.0;
                                     }
                                 }},
                    BrokenPlugin{"shortens a series", "shrank",
                                 [](PluginEntry real, CQWBaseData* record) {
                                     // Picks the recomputation from bar 0 with series already
                                     // there. In the very first call SeriesData is still empty, so
                                     // there is no earlier length to shrink from.
                                     const bool again = record->CurBar == 0 && !record->SeriesData.empty();
                                     real(record);
                                     if (again) {
                                         SeriesOf(*record, SumArgumentKey).pop_back();
                                     }
                                 }},
                    BrokenPlugin{"plots something other than the total", "plotted",
                                 [](PluginEntry real, CQWBaseData* record) {
                                     real(record);
                                     // Only the plot is changed, so it disagrees with the stored
                                     // total.
                                     record->Plots["ASI"].Values[0] = 0.5;
                                 }},
                    BrokenPlugin{"computes another total", "forward pass",
                                 [](PluginEntry real, CQWBaseData* record) {
                                     real(record);
                                     std::vector<double>& totals = SeriesOf(*record, RunningTotalKey);
                                     const std::size_t last = totals.size() - 1;
                                     // nextafter moves the total by the smallest step towards
                                     // zero, and the plot is given the same value. Plot and series
                                     // therefore agree, which leaves the comparison with the
                                     // reference pass to notice. The last total must not be 0,
                                     // which nextafter would return unchanged.
                                     totals[last] = std::nextafter(totals[last], 0.0);
                                     record->Plots["ASI"].Values[last] = totals[last];
                                 }},
                    BrokenPlugin{"throws", "unexpected exception",
                                 [](PluginEntry, CQWBaseData*) { throw std::runtime_error("broken"); }}),
    [](const testing::TestParamInfo<BrokenPlugin>& param) {
        std::string name;
        for (const char* c = param.param.Name; *c != '\0'; ++c) {
            // Test names may hold only letters, digits and underscores, so "skips the last bar"
            // becomes skips_the_last_bar. The cast is needed because isalnum is undefined for
            // negative char values.
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return name;
    });
