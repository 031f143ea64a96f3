// The rules every Execute call must keep, whatever record it was handed: checked by the fuzz harness
// after each call from a snapshot taken before it and what the host saw during it.
#pragma once

#include "CQWBaseData.h"
#include "fuzzdriver/CallOutcome.h"
#include "fuzzdriver/Findings.h"
#include "fuzzdriver/RecordState.h"

// Exceptions: only the slot limit may end a call unasked, and only on a full registry.
void CheckEnding(const CQWBaseData& after, const CallOutcome& call, Findings& findings);

// Bars computed: exactly the bars from the entry bar up to the bar count taken at the start, each once
// and in order; CurBar on return is the last bar computed (or what the host's last BarCheckout left),
// and the entry value when nothing was computed.
void CheckBarLoop(const CallOutcome& call, std::int32_t curBarAfter, Findings& findings);

// BarsBackDeficit never falls, BarsBackExceeded is set exactly when it rose, and the formula reaches
// one bar before bar 0, no further, and only when bar 0 is computed.
void CheckLookback(const RecordState& before, const CQWBaseData& after, const CallOutcome& call,
                   Findings& findings);

// The registry only grows: no key removed or re-slotted, new keys are the plug-in's and take the slots
// 0.. on top of the arrays held before, one new array per new key; arrays never shrink; the only
// elements that change are those of the bars the call computed, in arrays the plug-in's keys are
// bound to; those arrays then reach the last bar computed.
void CheckRegistry(const RecordState& before, const CQWBaseData& after, const CallOutcome& call,
                   Findings& findings);

// What was plotted at each computed bar is the running total stored for that bar (InvalidValue when
// the total's key is unattached), and the series handed to the sum holds the swing index.
void CheckPlotsAgainstSeries(const CQWBaseData& after, const CallOutcome& call, Findings& findings);
