// The time axis, by the C++ side's rule (TimeAxis.cpp; the axis table test holds the two to the same
// ticks and labels): a tick on the first bar at or after each boundary of a calendar or clock period,
// the finest level of the chain most of whose own ticks keep their labels apart, every coarser tick
// besides, and each labelled by the coarsest period it starts; finer ticks give way to coarser ones
// they would come too close to. rules: timeLevels ([unit, count] from the finest), minuteLevel, dayLevel,
// monthLevel, yearLevel, timeLabelGap, minDaySpacing, labelFontSize.

import { MonthNames, SecondsPerDay as Day, ceilDiv, civilFromDays, clockText, daysFromCivil, floorDiv, splitDays }
  from "./calendar.mjs";
import { groupedInteger, nextNiceCount } from "./number-text.mjs";
import { estimatedWidth } from "./text-width.mjs";

// The times ticks are placed by: each bar's, or the latest before it where the clock went back, so
// that they never decrease. The array itself where it is in order already (known: whether it is, if
// known).
export function axisTimes(time, known = null) {
  let ordered = known !== false;
  if (known) return time;
  for (let i = 1; i < time.length && ordered; ++i) ordered = time[i] >= time[i - 1];
  if (ordered) return time;
  const out = new Float64Array(time.length);
  for (let i = 0; i < time.length; ++i) out[i] = i === 0 ? time[0] : Math.max(out[i - 1], time[i]);
  return out;
}

// The first boundary of a level at or after t.
function nextBoundary([unit, count], t) {
  const firstDay = ceilDiv(t, Day);
  if (unit === "second") return ceilDiv(t, count) * count;
  if (unit === "week") return (ceilDiv(firstDay - 4, 7) * 7 + 4) * Day;  // 1970-01-05 was a Monday
  const date = civilFromDays(firstDay);
  if (unit === "month") {
    const month = date.year * 12 + (date.month - 1);
    if (date.day === 1 && floorDiv(month, count) * count === month) return firstDay * Day;
    const next = (floorDiv(month, count) + 1) * count;
    return daysFromCivil(floorDiv(next, 12), next - floorDiv(next, 12) * 12 + 1, 1) * Day;
  }
  if (date.month === 1 && date.day === 1 && floorDiv(date.year, count) * count === date.year) return firstDay * Day;
  return daysFromCivil((floorDiv(date.year, count) + 1) * count, 1, 1) * Day;
}

function lowerBound(times, value, first, end) {
  while (first < end) {
    const mid = (first + end) >>> 1;
    if (times[mid] < value) first = mid + 1; else end = mid;
  }
  return first;
}

// The bars of [first, end) that start a period of the level, ascending, to visit until it returns
// false.
function eachTick(times, level, first, end, visit, rules) {
  let from = times[0];
  if (first > 0) {
    from = times[first - 1] + 1;
  } else if (level <= rules.dayLevel) {
    if (!visit(0)) return;
    from = times[0] + 1;
  }
  for (;;) {
    const boundary = nextBoundary(rules.timeLevels[level], from);
    if (!(boundary <= times[end - 1])) return;
    const at = lowerBound(times, boundary, first, end);
    if (!visit(at)) return;
    from = times[at] + 1;
  }
}

function labelOf(t, level, rules) {
  if (level < rules.dayLevel) return clockText(t, level < rules.minuteLevel);
  const date = civilFromDays(splitDays(t).days);
  if (level < rules.monthLevel) return String(date.day);
  if (level < rules.yearLevel) return MonthNames[date.month - 1];
  return String(date.year);
}

function contextOf(t, finest, rules) {
  const date = civilFromDays(splitDays(t).days);
  const two = (v) => (v < 10 ? "0" : "") + v;
  if (finest < rules.dayLevel) return date.year + "-" + two(date.month) + "-" + two(date.day);
  if (finest < rules.monthLevel) return MonthNames[date.month - 1] + " " + date.year;
  if (finest < rules.yearLevel) return String(date.year);
  return "";
}

const needed = (a, b, rules) =>
  (estimatedWidth(a, rules.labelFontSize) + estimatedWidth(b, rules.labelFontSize)) / 2 + rules.timeLabelGap;

const mostTicks = (first, end, pixelsPerBar, rules) =>
  Math.min(1e9, Math.floor(2 * (((end - first) * pixelsPerBar) / rules.timeLabelGap) + 2));

// bar -> the level of the coarsest period it starts, for the levels that keep their labels apart.
function tickLevels(times, first, end, pixelsPerBar, rules) {
  const levels = new Map();
  const most = mostTicks(first, end, pixelsPerBar, rules);
  const count = rules.timeLevels.length;
  for (let level = count - 1; level >= 0; --level) {
    const coarsest = level === count - 1;
    const fresh = [];
    let previous = "";
    let close = 0;
    let crowded = false;
    eachTick(times, level, first, end, (bar) => {
      if (levels.has(bar)) return true;
      const label = labelOf(times[bar], level, rules);
      if (fresh.length > 0 && (bar - fresh[fresh.length - 1]) * pixelsPerBar < needed(previous, label, rules)) ++close;
      fresh.push(bar);
      previous = label;
      crowded = !coarsest && fresh.length > most;
      return !crowded;
    }, rules);
    if (crowded || (!coarsest && 2 * close > fresh.length - 1 && fresh.length > 1)) break;
    for (const bar of fresh) levels.set(bar, level);
  }
  return levels;
}

function barNumberAxis(first, end, pixelsPerBar, rules) {
  const most = mostTicks(first, end, pixelsPerBar, rules);
  for (let step = 1; ; step = nextNiceCount(step)) {
    const from = Math.ceil(first / step) * step;
    const count = from < end ? Math.floor((end - 1 - from) / step) + 1 : 0;
    const last = step >= end;
    if (count > most && !last) continue;
    const ticks = [];
    let apart = true;
    for (let bar = from; bar < end; bar += step) {
      const label = groupedInteger(bar);
      if (ticks.length > 0 && (bar - ticks[ticks.length - 1].bar) * pixelsPerBar < needed(ticks[ticks.length - 1].label, label, rules)) {
        apart = false;
        break;
      }
      ticks.push({ bar, level: 0, label, sub: "" });
    }
    if (apart || last) return { title: "bar", ticks, days: [] };
  }
}

// The axis of bars [first, end) drawn pixelsPerBar apart: {title, ticks: [{bar, level, label, sub}],
// days}. times are axisTimes, or null for bar numbers.
export function timeAxis(times, bars, clockName, first, end, pixelsPerBar, rules) {
  end = Math.min(end, bars);
  if (first >= end) return { title: "", ticks: [], days: [] };
  if (!times) return barNumberAxis(first, end, pixelsPerBar, rules);

  const levels = tickLevels(times, first, end, pixelsPerBar, rules);
  // Coarser levels first, each in bar order.
  const byLevel = [...levels].sort((a, b) => b[1] - a[1] || a[0] - b[0]);
  const kept = [];  // ascending bars
  for (const [bar, level] of byLevel) {
    const tick = { bar, level, label: labelOf(times[bar], level, rules), sub: "" };
    const at = lowerBound(kept.map((k) => k.bar), bar, 0, kept.length);
    const after = kept[at];
    const before = kept[at - 1];
    if ((!after || (after.bar - bar) * pixelsPerBar >= needed(tick.label, after.label, rules)) &&
      (!before || (bar - before.bar) * pixelsPerBar >= needed(before.label, tick.label, rules))) {
      kept.splice(at, 0, tick);
    }
  }
  let finest = rules.timeLevels.length;
  for (const tick of kept) finest = Math.min(finest, tick.level);
  let previousContext = "";
  let shown = null;
  for (const tick of kept) {
    const context = contextOf(times[tick.bar], finest, rules);
    if (context !== previousContext && context !== tick.label && (!shown || tick.level < rules.monthLevel) &&
      (!shown || (tick.bar - shown.bar) * pixelsPerBar >= needed(shown.sub, context, rules))) {
      tick.sub = context;
      shown = tick;
    }
    previousContext = context;
  }
  const axis = { title: "date", ticks: kept, days: [] };
  if (finest < rules.dayLevel) {
    axis.title = clockName ? "time (" + clockName + ")" : "time";
    let previous = first;
    for (const [bar, level] of [...levels].sort((a, b) => a[0] - b[0])) {
      if (level >= rules.dayLevel && bar > 0 && (bar - previous) * pixelsPerBar >= rules.minDaySpacing) {
        axis.days.push(bar);
        previous = bar;
      }
    }
  }
  return axis;
}
