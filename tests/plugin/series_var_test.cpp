// Series variables and the series registry of the record.
#include "support/FailingAllocation.h"
#include "support/Records.h"
#include "support/SameDouble.h"

#include "common/Series.h"

#include "runtime/SeriesVar.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A record with `bars` primary bars and nothing in its registry.
std::unique_ptr<CQWBaseData> RecordWithBars(std::size_t bars) {
    // An empty bar list still gives the record its primary stream, which PrimaryBars needs; the
    // bars added next are zeroed, because these tests depend on how many there are and not on
    // their prices.
    auto record = MakeRecord({});
    PrimaryBars(*record).resize(bars);
    return record;
}

// Puts an existing series under key, as an earlier evaluation would have left it.
void Preload(CQWBaseData& record, const std::string& key, std::vector<double> values) {
    // The slot is read from the array count before the push, so it is the index the new array is
    // about to get. With the two lines swapped it would point one past that array.
    record.SeriesIndex[key] = static_cast<std::int16_t>(record.SeriesData.size());
    record.SeriesData.push_back(std::move(values));
}

}  // namespace

// Each case builds one variable on a fresh record and checks both what it holds and what it wrote.
// With restore set the value comes from the last element of the array, otherwise from init, and it
// goes into CurBar and any bars skipped before it. So {1, 2, 3} at bar 5 gets 3 in bars 3, 4 and
// 5. At an earlier bar the last element still counts: {1, 2, 3, 4} at bar 1 becomes {1, 4, 3, 4},
// later bars untouched.
TEST(SeriesVarConstruction, ExistingAndNewSeriesForBothRestoreFlags) {
    struct Case {
        std::string What;
        std::optional<std::vector<double>> Existing;  // none: the key is new
        std::int32_t Bar;
        bool Restore;
        double ExpectedValue;
        std::vector<double> ExpectedArray;
    };
    const double init = 0.0;
    const std::vector<Case> cases = {
        {"new key at bar 0", std::nullopt, 0, true, init, {0}},
        {"new key at bar 5", std::nullopt, 5, true, init, {0, 0, 0, 0, 0, 0}},
        {"new key, restore clear", std::nullopt, 2, false, init, {0, 0, 0}},
        {"empty array, restore set", std::vector<double>{}, 2, true, init, {0, 0, 0}},
        {"empty array, restore clear", std::vector<double>{}, 2, false, init, {0, 0, 0}},
        {"bars skipped, restore set", std::vector<double>{1, 2, 3}, 5, true, 3, {1, 2, 3, 3, 3, 3}},
        {"bars skipped, restore clear", std::vector<double>{1, 2, 3}, 5, false, init, {1, 2, 3, 0, 0, 0}},
        {"next bar, restore set", std::vector<double>{1, 2, 3}, 3, true, 3, {1, 2, 3, 3}},
        {"next bar, restore clear", std::vector<double>{1, 2, 3}, 3, false, init, {1, 2, 3, 0}},
        {"latest bar again, restore set", std::vector<double>{1, 2, 3, 4}, 3, true, 4, {1, 2, 3, 4}},
        {"latest bar again, restore clear", std::vector<double>{1, 2, 3, 4}, 3, false, init, {1, 2, 3, 0}},
        {"earlier bar again, restore set", std::vector<double>{1, 2, 3, 4}, 1, true, 4, {1, 4, 3, 4}},
        {"earlier bar again, restore clear", std::vector<double>{1, 2, 3, 4}, 1, false, init, {1, 0, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto record = RecordWithBars(10);
        if (c.Existing) {
            // Takes slot 0, so that "/v1" sits in slot 1 and a variable that merely assumed the
            // first slot would fail. A new key starts from an empty registry and gets slot 0.
            Preload(*record, "/other", {9});
            Preload(*record, "/v1", *c.Existing);
        }
        const std::size_t slotsBefore = record->SeriesData.size();
        // CurBar has to be set before the construction, which already writes the array up to that
        // bar.
        record->CurBar = c.Bar;
        SeriesVar var(init, "/v1", record.get(), c.Restore);
        EXPECT_SAME_DOUBLE(var.Value, c.ExpectedValue);
        EXPECT_EQ(var.Slot, c.Existing ? 1 : 0);
        EXPECT_EQ(var.BaseData, record.get());
        EXPECT_EQ(record->SeriesData.size(), slotsBefore + (c.Existing ? 0 : 1));
        EXPECT_EQ(record->SeriesData[static_cast<std::size_t>(var.Slot)], c.ExpectedArray);
        // The constructor has stored its value, so reading the current bar gives it back without
        // any Assign.
        EXPECT_SAME_DOUBLE(var.Read(0), var.Value);
    }
}

TEST(SeriesVarConstruction, NewSeriesReservesTheWholeBarCount) {
    auto record = RecordWithBars(1000);
    record->CurBar = 3;
    SeriesVar var(1.5, "/v1", record.get(), true);
    // The size follows CurBar (bars 0 to 3 make 4 elements), while the capacity follows the bar
    // count of the primary stream, so later bars can be appended without moving the array.
    EXPECT_EQ(SeriesOf(*record, "/v1").size(), 4u);
    EXPECT_GE(SeriesOf(*record, "/v1").capacity(), 1000u);
    EXPECT_EQ(SeriesOf(*record, "/v1"), (std::vector<double>{1.5, 1.5, 1.5, 1.5}));
}

// Whatever keeps a variable from attaching, it still works as a plain local value: Assign changes
// Value, reads give InvalidValue, and the record stays as it was.
TEST(SeriesVarConstruction, UnattachedVariablesStoreNothingAndReadInvalid) {
    struct Case {
        std::string What;
        bool NullRecord;
        std::string Key;
        std::int32_t Bar;
        std::optional<std::int16_t> PresetSlot;  // an entry the host left under the key
    };
    const std::vector<Case> cases = {
        {"null record", true, "/v1", 2, std::nullopt},
        {"empty key", false, "", 2, std::nullopt},
        {"entry with slot -1", false, "/v1", 2, std::int16_t{-1}},
        {"entry with slot -7", false, "/v1", 2, std::int16_t{-7}},
        {"entry whose slot has no array", false, "/v1", 2, std::int16_t{5}},
        {"negative CurBar", false, "/v1", -1, std::nullopt},
        {"very negative CurBar", false, "/v1", INT32_MIN, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto record = RecordWithBars(10);
        // With this one array present, slot 5 is out of range, and a stray write would have
        // something to damage.
        Preload(*record, "/other", {1, 2, 3});
        if (c.PresetSlot) {
            record->SeriesIndex[c.Key] = *c.PresetSlot;
        }
        record->CurBar = c.Bar;
        // The copies are taken after the preset entry is in place, so the comparison at the end
        // covers construction, Assign, Read and Store together.
        const auto indexBefore = record->SeriesIndex;
        const auto dataBefore = record->SeriesData;

        SeriesVar var(7.0, c.Key, c.NullRecord ? nullptr : record.get(), true);
        EXPECT_FALSE(var.Attached());
        EXPECT_EQ(var.Slot, NoSlot);
        EXPECT_SAME_DOUBLE(var.Value, 7.0);
        EXPECT_SAME_DOUBLE(var.Assign(5.0), 5.0);
        EXPECT_SAME_DOUBLE(var.Value, 5.0);
        for (std::int32_t barsAgo : {-1, 0, 1, 5, INT32_MAX}) {
            EXPECT_SAME_DOUBLE(var.Read(barsAgo), InvalidValue);
        }
        var.Store();
        EXPECT_EQ(record->SeriesIndex, indexBefore);
        EXPECT_EQ(record->SeriesData, dataBefore);
        // Read(5) at bar 2 would be 3 bars short on an attached variable; an unattached one
        // records no deficit.
        EXPECT_EQ(record->BarsBackDeficit, 0);
        EXPECT_EQ(record->BarsBackExceeded, 0);
    }
}

// The shortfall of a read is barsAgo - CurBar, so Read(5) at bar 2 is 3 bars short and gives bar
// 0. The deficit keeps the largest shortfall, and the exceeded flag is set only when a read raises
// it: starting from 4, Read(5) changes neither, while Read(7) makes them 5 and 1.
TEST(SeriesVarRead, ReadsBeforeBarZeroAreServedFromBarZeroAndRecorded) {
    struct Step {
        std::int32_t BarsAgo;
        double Expected;
        std::int32_t Deficit;
        std::int32_t Exceeded;
    };
    struct Case {
        std::string What;
        std::int32_t StartDeficit;
        std::vector<Step> Steps;
    };
    // Series [10, 20, 30] read at CurBar 2.
    const std::vector<Case> cases = {
        {"within the series", 0, {{0, 30, 0, 0}, {1, 20, 0, 0}, {2, 10, 0, 0}}},
        {"3 bars short, then 2 bars short", 0, {{5, 10, 3, 1}, {4, 10, 3, 1}}},
        {"a negative offset reads nothing", 0, {{-1, InvalidValue, 0, 0}, {INT32_MIN, InvalidValue, 0, 0}}},
        {"a deficit the host left is not lowered", 4, {{5, 10, 4, 0}, {7, 10, 5, 1}}},
        {"the furthest offset", 0, {{INT32_MAX, 10, INT32_MAX - 2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto record = RecordWithBars(10);
        Preload(*record, "/v1", {10, 20, 30});
        record->CurBar = 2;
        record->BarsBackDeficit = c.StartDeficit;
        // Restore must be set here: it puts the last value, 30, back into bar 2 and leaves the
        // series as preloaded. With restore clear, bar 2 would become 0.
        SeriesVar var(0.0, "/v1", record.get(), true);
        // The steps share one record, so each expected deficit and flag includes the effect of the
        // steps before it.
        for (const Step& step : c.Steps) {
            SCOPED_TRACE("Read(" + std::to_string(step.BarsAgo) + ")");
            EXPECT_SAME_DOUBLE(var.Read(step.BarsAgo), step.Expected);
            EXPECT_EQ(record->BarsBackDeficit, step.Deficit);
            EXPECT_EQ(record->BarsBackExceeded, step.Exceeded);
        }
        EXPECT_EQ(record->CurBar, 2);
    }
}

TEST(SeriesVarRead, AVariableUsedAfterCurBarMovedStaysInsideItsArray) {
    auto record = RecordWithBars(10);
    record->CurBar = 2;
    // Constructed at bar 2, the series has three elements, all 1.0; the moves of CurBar below do
    // not resize it.
    SeriesVar var(1.0, "/v1", record.get(), false);

    record->CurBar = 9;  // past the stored bars
    // Bar 9 has no element, so the read is invalid although Value is still 1.0: Read goes to the
    // array, not to Value. Read(7) lands on bar 2, which exists.
    EXPECT_SAME_DOUBLE(var.Read(0), InvalidValue);
    EXPECT_SAME_DOUBLE(var.Read(7), 1.0);
    EXPECT_SAME_DOUBLE(var.Assign(4.0), 4.0);
    EXPECT_EQ(SeriesOf(*record, "/v1"), (std::vector<double>{1, 1, 1}));

    record->CurBar = -3;  // before the first bar
    EXPECT_SAME_DOUBLE(var.Read(0), 1.0);
    // Read(0) at bar -3 is 0 - (-3) = 3 bars before the first one, and is served from bar 0 like
    // any other short read.
    EXPECT_EQ(record->BarsBackDeficit, 3);
    var.Assign(6.0);
    EXPECT_EQ(SeriesOf(*record, "/v1"), (std::vector<double>{1, 1, 1}));
}

TEST(SeriesVarSharing, SameKeyAndCopiesShareOneSeriesEachWithItsOwnValue) {
    auto record = RecordWithBars(10);
    record->CurBar = 0;
    SeriesVar first(1.0, "/v1", record.get(), false);
    // With restore clear, this construction overwrites bar 0 of the shared series with 2.0, but
    // first keeps its own Value.
    SeriesVar second(2.0, "/v1", record.get(), false);
    EXPECT_EQ(first.Slot, second.Slot);
    EXPECT_EQ(record->SeriesData.size(), 1u);

    first.Assign(3.0);
    EXPECT_SAME_DOUBLE(second.Read(0), 3.0);
    EXPECT_SAME_DOUBLE(second.Value, 2.0);

    // The copy takes over the slot and the record pointer, not the array, so its Assign shows
    // through first while first.Value stays 3.
    SeriesVar copy = first;
    copy.Assign(8.0);
    EXPECT_SAME_DOUBLE(first.Read(0), 8.0);
    EXPECT_SAME_DOUBLE(first.Value, 3.0);
}

TEST(SeriesRegistry, KeysAreBytesAndSlotsFollowFirstConstruction) {
    auto record = RecordWithBars(1);
    const std::vector<std::string> keys = {"/v1", "/s_ASI,3", "/s_ASI,2/v1", "/V1", "/v1 ", "/\xff", "/a"};
    for (const std::string& key : keys) {
        // The variable is a temporary that is gone at once; the series stays because the record
        // owns it.
        SeriesVar(0.0, key, record.get(), true);
    }
    SeriesVar(0.0, "/v1", record.get(), true);  // found, not added again
    ASSERT_EQ(record->SeriesIndex.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(record->SeriesIndex.at(keys[i]), static_cast<std::int16_t>(i)) << keys[i];
    }
    std::vector<std::string> ordered;
    // The walk goes by key, not by slot: "/v1" has slot 0 but comes fifth.
    for (const auto& [key, slot] : record->SeriesIndex) {
        ordered.push_back(key);
    }
    // Byte order, bytes unsigned: upper case before lower, a prefix before its extensions, 0xff last.
    EXPECT_EQ(ordered,
              (std::vector<std::string>{"/V1", "/a", "/s_ASI,2/v1", "/s_ASI,3", "/v1", "/v1 ", "/\xff"}));
}

// Slots are std::int16_t, so 32767 is the highest. The loop fills 0 to 32766 and "/last" takes the
// final one; a further slot would wrap to -32768, and a negative slot means unattached.
TEST(SeriesRegistry, HoldsAtMost32768SeriesAndNeverWrapsASlot) {
    auto record = RecordWithBars(1);
    for (int i = 0; i < 32767; ++i) {
        SeriesVar(0.0, "/k" + std::to_string(i), record.get(), true);
    }
    SeriesVar last(0.0, "/last", record.get(), true);
    EXPECT_EQ(last.Slot, 32767);

    const auto indexSize = record->SeriesIndex.size();
    EXPECT_THROW(SeriesVar(0.0, "/one too many", record.get(), true), std::length_error);
    // The refused construction must leave both the index and the arrays at their old size, or the
    // two would no longer match.
    EXPECT_EQ(record->SeriesIndex.size(), indexSize);
    EXPECT_EQ(record->SeriesData.size(), 32768u);
    EXPECT_EQ(record->SeriesIndex.count("/one too many"), 0u);
    // Existing series still work.
    SeriesVar again(0.0, "/last", record.get(), true);
    EXPECT_EQ(again.Slot, 32767);
}

TEST(SeriesRegistry, AFailedAllocationLeavesNoKeyWithoutAnArray) {
    // Fail each allocation of a construction in turn, until one succeeds; a long key so that the key
    // itself needs an allocation.
    const std::string key = "/a key long enough to need storage of its own";
    // There is no upper bound because the number of allocations is not fixed here: round n lets n
    // of them succeed, and the first round without a throw ends the loop.
    for (std::size_t successes = 0;; ++successes) {
        SCOPED_TRACE("allocations allowed: " + std::to_string(successes));
        auto record = RecordWithBars(50);
        Preload(*record, "/existing", {1, 2});
        record->CurBar = 5;
        bool threw = false;
        {
            // Armed only after the record and its preload exist, so that the countdown covers the
            // construction alone; the inner block disarms it before the checks that follow.
            FailingAllocation failing(successes);
            try {
                SeriesVar var(1.0, key, record.get(), true);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            // A failed allocation has to reach the caller as std::bad_alloc; swallowing it would
            // leave a variable that looks usable.
            EXPECT_EQ(threw, failing.Failed());
        }
        for (const auto& [k, slot] : record->SeriesIndex) {
            // An index entry must not name a slot without an array, whichever allocation failed.
            EXPECT_LT(static_cast<std::size_t>(slot), record->SeriesData.size()) << k;
        }
        if (!threw) {
            EXPECT_EQ(record->SeriesIndex.at(key), 1);
            EXPECT_EQ(record->SeriesData.size(), 2u);
            // At least two rounds must have failed first, which shows that the loop really
            // interrupted the construction at more than one point.
            EXPECT_GE(successes, 2u);
            break;
        }
        EXPECT_EQ(record->SeriesIndex.count(key), 0u);
        // The reverse also holds: no array is left behind without a key, so the next new series
        // gets slot 1 as if the failed attempt had not happened.
        EXPECT_EQ(record->SeriesData.size(), 1u);
        EXPECT_EQ(record->SeriesData[0], (std::vector<double>{1, 2}));
    }
}
