/*
 * Replays a decoded case step by step on one ScriptedHost, whose record carries its series, plots
 * and CurBar from each step to the next. An Execute step sets the entry bar, snapshots the record,
 * makes the call and turns any exception into a CallOutcome before the invariant checks run.
 * ForwardHistory follows the calls alongside, and while they still amount to one forward pass the
 * record is also compared with the reference calculation. The run ends after the first step that
 * yields a finding.
 */
#include "fuzzdriver/RecordRun.h"

#include "ScriptedHost.h"
#include "fuzzdriver/CallOutcome.h"
#include "fuzzdriver/Findings.h"
#include "fuzzdriver/RecordInvariants.h"
#include "fuzzdriver/RecordState.h"
#include "fuzzdriver/ReferenceAsi.h"

#include <cstddef>
#include <exception>
#include <stdexcept>

namespace {

// What the reference pass can still vouch for. It holds while the registry started empty (or the
// host started the series afresh) and the calls so far amount to one forward pass: each call starts
// at the next bar, or at the latest bar again, which a forward pass gives the same values.
struct ForwardHistory {
    // Starts false and is set only by Fresh, so a case with a hostile or near full registry is not
    // compared until a FreshSeries step.
    bool Comparable = false;
    bool HasSeries = false;  // the plug-in has made its series
    std::size_t Origin = 0;  // the first bar the series were made at
    std::size_t End = 0;     // one past the last bar computed

    void Fresh() { *this = ForwardHistory{true, false, 0, 0}; }

    // Extends the history by one call, or gives up on it until the next Fresh when the call does
    // not fit a single forward pass.
    void After(const CallOutcome& call) {
        const std::size_t completed = call.CompletedBars();
        // A call that started no bar leaves the series alone, so the history stays valid whatever
        // its entry bar was.
        if (!Comparable || call.StartedEnd() == call.FirstBar) {
            return;
        }
        // Other exceptions can strike in the middle of a bar and leave its series half written; a
        // host stop comes at a checkout, when the bar's values are already in place.
        if (call.How != CallOutcome::End::Returned && call.How != CallOutcome::End::HostStopped) {
            Comparable = false;
            return;
        }
        const auto first = static_cast<std::size_t>(call.FirstBar);
        if (!HasSeries) {
            HasSeries = true;
            Origin = first;
            End = first + completed;
        } else if (first == End || first + 1 == End) {
            // With End at 5, a call from bar 5 continues the pass and one from bar 4 recomputes
            // the latest bar; a call from 3 or 6 ends the comparison.
            End = std::max(End, first + completed);
        } else {
            Comparable = false;
        }
    }
};

std::int32_t EntryCurBar(const ScriptStep& step, const CQWBaseData& record, std::int32_t barCount) {
    switch (step.Entry) {
    case EntryBar::Zero: return 0;
    case EntryBar::Keep: return record.CurBar;
    // Adding 1 to INT32_MAX would overflow a signed integer, which is undefined, so the entry bar
    // stays at the maximum.
    case EntryBar::Next: return record.CurBar == INT32_MAX ? INT32_MAX : record.CurBar + 1;
    case EntryBar::BarCount: return barCount;
    case EntryBar::Value: return step.EntryValue;
    }
    return 0;
}

// The record against the reference pass: the three series in slots 0, 1, 2 reaching the last bar
// computed, their values and the plotted totals bit for bit.
void CompareWithReference(ScriptedHost& host, const ForwardHistory& history, Findings& findings) {
    const CQWBaseData& record = host.Record();
    const std::vector<BarRecord>* bars = host.PrimaryBars();
    if (bars == nullptr) {
        findings.Add() << "bars were computed on a record without a primary stream";
        return;
    }
    // The pass is recomputed from Origin for every comparison, so it also covers bars finished by
    // earlier calls and shows whether a later call disturbed them.
    const ReferencePass pass = ForwardPass(*bars, history.Origin, history.End);
    if (record.SeriesData.size() != PluginKeys.size() || record.SeriesIndex.size() != PluginKeys.size()) {
        findings.Add() << "a fresh registry holds " << record.SeriesIndex.size() << " keys and "
                       << record.SeriesData.size() << " arrays, not 3 and 3";
        return;
    }
    for (std::size_t slot = 0; slot < PluginKeys.size(); ++slot) {
        const auto found = record.SeriesIndex.find(std::string(PluginKeys[slot]));
        // Starting from an empty registry, the slots must follow the order of PluginKeys, which is
        // what lets the code below read slots 0, 1 and 2 directly.
        if (found == record.SeriesIndex.end() || found->second != static_cast<std::int16_t>(slot)) {
            findings.Add() << "key '" << PluginKeys[slot] << "' is not in slot " << slot;
            return;
        }
        if (record.SeriesData[slot].size() != history.End) {
            findings.Add() << "series '" << PluginKeys[slot] << "' holds " << record.SeriesData[slot].size()
                           << " values after bars " << history.Origin << " to " << history.End - 1;
            return;
        }
    }
    const auto& swing = record.SeriesData[0];
    const auto& argument = record.SeriesData[1];
    const auto& total = record.SeriesData[2];
    const auto plot = record.Plots.find("ASI");
    for (std::size_t bar = 0; bar < history.End; ++bar) {
        const bool before = bar < history.Origin;
        // Below the bar the series were made at they hold their initial values.
        const double expectedSwing = before ? 0.0 : pass.Swing[bar - history.Origin];
        // Below Origin the argument series must hold the first swing value, not zero: with Origin
        // 3, its bars 0 to 2 equal the swing of bar 3, while swing and total hold 0 there.
        const double expectedArgument = pass.Swing[before ? 0 : bar - history.Origin];
        const double expectedTotal = before ? 0.0 : pass.Total[bar - history.Origin];
        if (!SameDouble(swing[bar], expectedSwing) || !SameDouble(argument[bar], expectedArgument) ||
            !SameDouble(total[bar], expectedTotal)) {
            findings.Add() << "bar " << bar << ": series hold swing " << swing[bar] << ", argument "
                           << argument[bar] << ", total " << total[bar] << "; the forward pass gives "
                           << expectedSwing << ", " << expectedArgument << ", " << expectedTotal;
            return;
        }
        // Bars below Origin were not computed since the series were made, so only their series
        // values are checked and no plot is expected.
        if (before) {
            continue;
        }
        if (plot == record.Plots.end() || bar >= plot->second.Values.size() ||
            plot->second.Plotted[bar] != 1 || !SameDouble(plot->second.Values[bar], expectedTotal)) {
            findings.Add() << "bar " << bar << ": plotted value differs from the forward pass's "
                           << expectedTotal;
            return;
        }
    }
}

// Runs one call and all checks on it. The checks follow whatever way the call ended, because an
// exception is part of the outcome and must leave the record in order too.
void RunExecute(ScriptedHost& host, const ScriptStep& step, const ExecuteEntry& execute,
                ForwardHistory& history, Findings& findings) {
    CQWBaseData& record = host.Record();
    CallOutcome call;
    call.BarCount = host.BarCount();
    call.EntryCurBar = EntryCurBar(step, record, call.BarCount);
    // A negative CurBar makes the plug-in begin at bar 0: an entry of -1 gives first bar 0, while
    // EntryCurBar keeps the -1 that must still stand if no bar is started.
    call.FirstBar = call.EntryCurBar < 0 ? 0 : call.EntryCurBar;
    call.Actions = &step.Checkouts;
    record.CurBar = call.EntryCurBar;

    // Taken after CurBar is set and before the call, so that every difference found later is the
    // work of the plug-in or the scripted host.
    const RecordState before = Snapshot(record);
    host.BeginCall(step.Checkouts);
    // std::length_error derives from std::exception, so its handler has to come first or a full
    // registry would be recorded as an unexpected exception.
    try {
        execute(&record);
    } catch (const HostStop&) {
        call.How = CallOutcome::End::HostStopped;
    } catch (const std::length_error&) {
        call.How = CallOutcome::End::LengthError;
    } catch (const std::exception& e) {
        call.How = CallOutcome::End::OtherException;
        call.Exception = e.what();
    } catch (...) {
        call.How = CallOutcome::End::OtherException;
        call.Exception = "not a std::exception";
    }
    call.Checkouts = host.Checkouts();
    call.PlottedBars = host.PlottedBars();

    CheckEnding(record, call, findings);
    CheckBarLoop(call, record.CurBar, findings);
    CheckLookback(before, record, call, findings);
    CheckRegistry(before, record, call, findings);
    CheckPlotsAgainstSeries(record, call, findings);

    // The history must take in this call before the comparison, which reads End to know how far
    // the series should reach.
    history.After(call);
    if (history.Comparable && history.HasSeries) {
        CompareWithReference(host, history, findings);
    }
}

}  // namespace

std::vector<std::string> RunRecordCase(const RecordCase& recordCase, const ExecuteEntry& execute) {
    Findings findings;
    ScriptedHost host(recordCase);
    ForwardHistory history;
    if (recordCase.Registry == RegistryShape::Empty) {
        history.Fresh();
    }

    for (std::size_t i = 0; i < recordCase.Steps.size(); ++i) {
        const ScriptStep& step = recordCase.Steps[i];
        findings.SetContext("step " + std::to_string(i));
        switch (step.What) {
        case ScriptStep::Kind::Execute: RunExecute(host, step, execute, history, findings); break;
        case ScriptStep::Kind::AppendBars:
            // A record without a primary stream has nowhere to put the bars, and the step then
            // does nothing.
            if (std::vector<BarRecord>* bars = host.PrimaryBars()) {
                bars->insert(bars->end(), step.Bars.begin(), step.Bars.end());
            }
            break;
        case ScriptStep::Kind::FreshSeries: {
            CQWBaseData& record = host.Record();
            // Series, plots and lookback fields are reset together, but the bars and CurBar stay.
            // The next call can therefore start at a later bar, which is how Origin comes to be
            // above 0.
            record.SeriesIndex.clear();
            record.SeriesData.clear();
            record.Plots.clear();
            record.BarsBackDeficit = 0;
            record.BarsBackExceeded = 0;
            history.Fresh();
            break;
        }
        }
        // Later steps would start from a record already known to be wrong and report only
        // consequences.
        if (!findings.Empty()) {
            break;
        }
    }
    return findings.Text();
}

std::vector<std::string> RunRecordInput(std::span<const std::uint8_t> bytes, const ExecuteEntry& execute) {
    return RunRecordCase(DecodeRecordCase(bytes), execute);
}
