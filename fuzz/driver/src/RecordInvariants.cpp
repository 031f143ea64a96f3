/*
 * Judges one finished Execute call by setting the record it left behind against the state saved
 * before it and the tallies in CallOutcome. The checks change neither the record nor the outcome,
 * do not depend on each other, and report each breach through Findings. Several of them ask less
 * when the call ended in an exception, because the last bar started may then be half done. The
 * registry and plot checks both look keys up through BoundSlot, since a prefilled registry can
 * bind a key to a slot that names no array.
 */
#include "fuzzdriver/RecordInvariants.h"

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cstring>
#include <set>

namespace {

// What a read of an unattached series gives, and how many series a record can hold (slots are
// signed 16-bit): written out here rather than taken from the runtime, so the checks stand apart.
constexpr double NoValue = DBL_MAX;
constexpr std::size_t FullRegistry = 32768;

// The slot a key is bound to in the registry, when it names an array there; -1 otherwise.
std::int64_t BoundSlot(const CSeriesIndex& index, const std::vector<std::vector<double>>& data,
                       std::string_view key) {
    const auto found = index.find(std::string(key));
    // With 3 arrays, slots 0 to 2 pass while -1 and 3 are turned into -1, so a caller may index
    // data with any result that is not negative.
    if (found == index.end() || found->second < 0 || static_cast<std::size_t>(found->second) >= data.size()) {
        return -1;
    }
    return found->second;
}

bool IsPluginKey(const std::string& key) {
    return std::find(PluginKeys.begin(), PluginKeys.end(), key) != PluginKeys.end();
}

// Slots 0..n-1, one key each, n the number of arrays.
bool Consistent(const CSeriesIndex& index, std::size_t arrays) {
    // Equal counts plus distinct slots in range leave no gap: 3 keys on 3 different slots below 3
    // must cover 0, 1 and 2.
    if (index.size() != arrays) {
        return false;
    }
    std::set<std::int16_t> slots;
    for (const auto& [key, slot] : index) {
        if (slot < 0 || static_cast<std::size_t>(slot) >= arrays || !slots.insert(slot).second) {
            return false;
        }
    }
    return true;
}

}  // namespace

void CheckEnding(const CQWBaseData& after, const CallOutcome& call, Findings& findings) {
    if (call.How == CallOutcome::End::OtherException) {
        findings.Add() << "Execute threw an unexpected exception: " << call.Exception;
    }
    // A length_error is the accepted answer only when all 32768 slots, 0 to 32767, are taken; with
    // even one slot free it is reported.
    if (call.How == CallOutcome::End::LengthError && after.SeriesData.size() != FullRegistry) {
        findings.Add() << "std::length_error with " << after.SeriesData.size()
                       << " arrays in the registry, not a full one";
    }
}

// Rebuilds from the outcome which bars should have been plotted and where CurBar should stand,
// then compares. One plot per completed bar is expected, in rising order: a first bar of 2 with 3
// bars completed gives 2, 3, 4.
void CheckBarLoop(const CallOutcome& call, std::int32_t curBarAfter, Findings& findings) {
    const std::size_t completed = call.CompletedBars();
    std::vector<std::int32_t> expected;
    for (std::size_t i = 0; i < completed; ++i) {
        expected.push_back(call.FirstBar + static_cast<std::int32_t>(i));
    }
    if (call.PlottedBars != expected) {
        auto& line = findings.Add();
        line << "bars plotted, in order:";
        for (std::int32_t bar : call.PlottedBars) {
            line << ' ' << bar;
        }
        // With no bar completed the range reads backwards, for example 5 to 4, which means that no
        // plot was expected.
        line << "; expected bars " << call.FirstBar << " to "
             << call.FirstBar + static_cast<std::int64_t>(completed) - 1;
    }
    // The counts have to agree only on a normal return; an exception can end a bar between its
    // steps.
    if (call.How == CallOutcome::End::Returned && call.Checkouts != completed) {
        findings.Add() << call.Checkouts << " BarCheckout calls for " << completed << " bars";
    }

    // The plug-in writes CurBar only at the start of each bar; after the last BarCheckout it holds
    // what that checkout left: the bar itself unless the host moved it there.
    std::int32_t expectedCurBar = call.EntryCurBar;
    const bool started = call.StartedEnd() > call.FirstBar;
    if (started) {
        const auto lastBar = static_cast<std::int32_t>(call.StartedEnd() - 1);
        expectedCurBar = lastBar;
        // Any other exception ends the call before the last started bar has been through its
        // checkout, so no scripted move applies to that bar and CurBar must still be the bar
        // itself.
        const bool lastCheckoutRan =
            call.How == CallOutcome::End::Returned || call.How == CallOutcome::End::HostStopped;
        if (lastCheckoutRan && call.Actions != nullptr) {
            // Checkouts are counted from zero within a call, so the last of 4 completed bars
            // belongs to checkout 3.
            const std::size_t lastCheckout = completed - 1;
            for (const CheckoutAction& action : *call.Actions) {
                if (action.AtCheckout != lastCheckout) {
                    continue;
                }
                // The host throws at a Stop, so actions listed after it for the same checkout
                // never run, while a move listed before it stays in force.
                if (action.What == CheckoutAction::Kind::Stop) {
                    break;
                }
                if (action.What == CheckoutAction::Kind::MoveCurBar) {
                    // No break here: when several moves share the checkout, the host applies them
                    // in order and the last one stands.
                    expectedCurBar = action.CurBar;
                }
            }
        }
    }
    if (curBarAfter != expectedCurBar) {
        findings.Add() << "CurBar on return is " << curBarAfter << ", expected " << expectedCurBar
                       << " (entry " << call.EntryCurBar << ", bar count " << call.BarCount << ")";
    }
}

// Holds the two lookback fields to one rule: BarsBackDeficit may only rise, and BarsBackExceeded
// becomes 1 when it does and is otherwise left as it was.
void CheckLookback(const RecordState& before, const CQWBaseData& after, const CallOutcome& call,
                   Findings& findings) {
    const bool rose = after.BarsBackDeficit > before.BarsBackDeficit;
    if (after.BarsBackDeficit < before.BarsBackDeficit) {
        findings.Add() << "BarsBackDeficit fell from " << before.BarsBackDeficit << " to "
                       << after.BarsBackDeficit;
    }
    if (rose && after.BarsBackExceeded != 1) {
        findings.Add() << "BarsBackDeficit rose but BarsBackExceeded is " << after.BarsBackExceeded;
    }
    if (!rose && after.BarsBackExceeded != before.BarsBackExceeded) {
        findings.Add() << "BarsBackExceeded changed from " << before.BarsBackExceeded << " to "
                       << after.BarsBackExceeded << " without a rise of BarsBackDeficit";
    }

    // Only bar 0 looks before the first bar, by one bar. A bar 0 cut short by an exception may have
    // stopped before its first lookback.
    const bool barZeroCompleted = call.FirstBar == 0 && call.CompletedBars() > 0;
    const bool barZeroCutShort = call.FirstBar == 0 && call.CompletedBars() == 0 && call.StartedEnd() > 0;
    // Looking back one bar lifts the deficit to at least 1 and never lowers it: 0 or -3 becomes 1,
    // while 5 stays 5 and therefore counts as no rise.
    const std::int32_t raised = std::max(before.BarsBackDeficit, 1);
    if (barZeroCompleted && after.BarsBackDeficit != raised) {
        findings.Add() << "BarsBackDeficit is " << after.BarsBackDeficit << " after bar 0, expected "
                       << raised;
    }
    if (!barZeroCompleted && !barZeroCutShort && after.BarsBackDeficit != before.BarsBackDeficit) {
        findings.Add() << "BarsBackDeficit changed from " << before.BarsBackDeficit << " to "
                       << after.BarsBackDeficit << " although bar 0 was not computed";
    }
    // For a bar 0 that was cut short both the old and the raised value are accepted, as the
    // exception may have come on either side of the lookback.
    if (barZeroCutShort && after.BarsBackDeficit != before.BarsBackDeficit &&
        after.BarsBackDeficit != raised) {
        findings.Add() << "BarsBackDeficit is " << after.BarsBackDeficit << " after bar 0 was cut short";
    }
}

// Compares the registry before and after in stages: old keys keep their slots, new keys match new
// arrays one to one, and old arrays change only where the plug-in was computing.
void CheckRegistry(const RecordState& before, const CQWBaseData& after, const CallOutcome& call,
                   Findings& findings) {
    const auto& index = after.SeriesIndex;
    const auto& data = after.SeriesData;

    for (const auto& [key, slot] : before.SeriesIndex) {
        const auto found = index.find(key);
        if (found == index.end()) {
            findings.Add() << "key '" << key << "' was removed";
        } else if (found->second != slot) {
            findings.Add() << "key '" << key << "' moved from slot " << slot << " to " << found->second;
        }
    }
    if (data.size() < before.SeriesData.size()) {
        findings.Add() << "SeriesData shrank from " << before.SeriesData.size() << " to " << data.size();
        // The element checks further down index data by the old slot numbers, so a shrunken
        // registry has to end the check here.
        return;
    }

    // New keys: the plug-in's own, bound to exactly the new arrays.
    std::set<std::int64_t> newSlots;
    std::size_t newKeys = 0;
    for (const auto& [key, slot] : index) {
        if (before.SeriesIndex.contains(key)) {
            continue;
        }
        ++newKeys;
        if (!IsPluginKey(key)) {
            findings.Add() << "the plug-in added the key '" << key << "'";
        }
        // New arrays are appended, so a new key must point past the old ones: going from 4 arrays
        // to 6 allows slots 4 and 5 only.
        if (slot < 0 || static_cast<std::size_t>(slot) < before.SeriesData.size() ||
            static_cast<std::size_t>(slot) >= data.size()) {
            findings.Add() << "new key '" << key << "' got slot " << slot << " with "
                           << before.SeriesData.size() << " arrays before the call and " << data.size()
                           << " after";
        }
        newSlots.insert(slot);
    }
    const std::size_t newArrays = data.size() - before.SeriesData.size();
    // Counting keys alone would miss a shared slot: two new keys both on slot 4, with arrays 4 and
    // 5 added, give 2 keys and 2 arrays but only 1 distinct slot.
    if (newKeys != newArrays || newSlots.size() != newKeys) {
        findings.Add() << newKeys << " new keys on " << newSlots.size() << " distinct slots for " << newArrays
                       << " new arrays";
    }
    // Asked only of a registry that had this shape before the call; a hostile one may start with
    // gaps, shared slots or arrays without a key.
    if (Consistent(before.SeriesIndex, before.SeriesData.size()) && !Consistent(index, data.size())) {
        findings.Add() << "a registry with slots 0.." << before.SeriesData.size() << "-1 lost that shape";
    }

    // Arrays the plug-in may write: those its keys are bound to now.
    std::set<std::int64_t> written;
    // A prefilled registry can bind a plug-in key to an old array, or two keys to the same one, so
    // the writable slots are gathered as a set from the bindings after the call.
    for (std::string_view key : PluginKeys) {
        const std::int64_t slot = BoundSlot(index, data, key);
        if (slot >= 0) {
            written.insert(slot);
        }
    }
    const std::int64_t first = call.FirstBar;
    // The range is half open and includes a bar that was started but not completed, since its
    // elements may already have been written.
    const std::int64_t end = call.StartedEnd();
    for (std::size_t slot = 0; slot < before.SeriesData.size(); ++slot) {
        const auto& now = data[slot];
        // An array empty now was empty before too (or it shrank, which a filled old one shows): the
        // common case of a registry near its limit, settled without a look-up.
        if (now.empty() && !before.SeriesData.HadValues(slot)) {
            continue;
        }
        const auto& old = before.SeriesData[slot];
        // Most arrays are untouched: bitwise equality settles them at once.
        if (old.size() == now.size() &&
            (old.empty() || std::memcmp(old.data(), now.data(), old.size() * sizeof(double)) == 0)) {
            continue;
        }
        if (now.size() < old.size()) {
            findings.Add() << "array " << slot << " shrank from " << old.size() << " to " << now.size();
            continue;
        }
        const bool mayWrite = written.contains(static_cast<std::int64_t>(slot));
        // Growth is a breach only for an array without a plug-in key; bound arrays may be extended
        // to reach the current bar.
        if (!mayWrite && now.size() != old.size()) {
            findings.Add() << "array " << slot << ", bound to none of the plug-in's keys, grew from "
                           << old.size() << " to " << now.size();
        }
        for (std::size_t i = 0; i < old.size(); ++i) {
            const auto bar = static_cast<std::int64_t>(i);
            // If bars 4 to 6 were computed, first is 4 and end is 7, so elements 0 to 3 and any
            // from 7 on must keep their old values even in a bound array.
            const bool computed = mayWrite && bar >= first && bar < end;
            if (!computed && !SameDouble(old[i], now[i])) {
                findings.Add() << "array " << slot << " element " << i << " changed from " << old[i] << " to "
                               << now[i] << " outside the bars computed (" << first << " to " << end - 1
                               << ")";
                // One finding per array is enough; a wrongly rewritten array would otherwise
                // report every element.
                break;
            }
        }
    }

    // After an exception a bound array may rightly stop short of the last bar, so the length is
    // demanded only on a normal return.
    if (call.How == CallOutcome::End::Returned && call.CompletedBars() > 0) {
        for (std::int64_t slot : written) {
            if (static_cast<std::int64_t>(data[static_cast<std::size_t>(slot)].size()) < end) {
                findings.Add() << "array " << slot << " holds " << data[static_cast<std::size_t>(slot)].size()
                               << " elements after bar " << end - 1 << " was computed";
            }
        }
    }
}

// Walks the completed bars and ties what was plotted to what the series hold, stopping at the
// first mismatch so that one fault does not repeat for each later bar.
void CheckPlotsAgainstSeries(const CQWBaseData& after, const CallOutcome& call, Findings& findings) {
    const std::size_t completed = call.CompletedBars();
    if (completed == 0) {
        return;
    }
    const auto plot = after.Plots.find("ASI");
    if (plot == after.Plots.end()) {
        findings.Add() << "nothing plotted under \"ASI\" for " << completed << " bars";
        return;
    }
    const auto& data = after.SeriesData;
    const std::int64_t swing = BoundSlot(after.SeriesIndex, data, PluginKeys[0]);
    const std::int64_t argument = BoundSlot(after.SeriesIndex, data, PluginKeys[1]);
    const std::int64_t total = BoundSlot(after.SeriesIndex, data, PluginKeys[2]);
    // When two keys share an array, one series overwrites the other, so swing and argument can be
    // compared only if all three keys lead to different arrays.
    const bool distinct =
        swing >= 0 && argument >= 0 && total >= 0 && swing != argument && argument != total && swing != total;

    for (std::size_t k = 0; k < completed; ++k) {
        const auto bar = static_cast<std::size_t>(call.FirstBar) + k;
        // The length test comes first because a bar that was never plotted may lie beyond the end
        // of the plot's values.
        if (bar >= plot->second.Values.size() || plot->second.Plotted[bar] != 1) {
            findings.Add() << "bar " << bar << " was computed but not plotted";
            return;
        }
        const double plotted = plot->second.Values[bar];
        if ((total >= 0 && bar >= data[static_cast<std::size_t>(total)].size()) ||
            (distinct && (bar >= data[static_cast<std::size_t>(swing)].size() ||
                          bar >= data[static_cast<std::size_t>(argument)].size()))) {
            findings.Add() << "bar " << bar << " was computed but a series stops short of it";
            return;
        }
        // If the total's key names no array, the plug-in reads an unattached series, so the plot
        // itself must show that no-value constant.
        const double stored = total >= 0 ? data[static_cast<std::size_t>(total)][bar] : NoValue;
        if (!SameDouble(plotted, stored)) {
            findings.Add() << "bar " << bar << " plotted " << plotted << " but the total series holds "
                           << stored;
            return;
        }
        // The sum is fed from its own argument series, which must hold the same value as the swing
        // index at each computed bar.
        if (distinct && !SameDouble(data[static_cast<std::size_t>(swing)][bar],
                                    data[static_cast<std::size_t>(argument)][bar])) {
            findings.Add() << "bar " << bar << ": swing index " << data[static_cast<std::size_t>(swing)][bar]
                           << " but the series handed to the sum holds "
                           << data[static_cast<std::size_t>(argument)][bar];
            return;
        }
    }
}
