// Value axes, by the C++ side's rule (ValueAxis.cpp): the range a pane shows and its "nice" ticks, 1,
// 2 or 5 times a power of ten, at least two of them labelled; and the page's own log and percent
// scales over it.

import { decimalExponent, powerOfTen, tickText } from "./number-text.mjs";

export function niceStep(rough) {
  if (!(rough <= Number.MAX_VALUE)) return Number.MAX_VALUE;
  const power = powerOfTen(decimalExponent(rough));
  const ratio = rough / power;
  const slack = 1e-9;
  if (ratio <= 1 + slack) return power;
  if (ratio <= 2 + slack) return Math.min(2 * power, Number.MAX_VALUE);
  if (ratio <= 5 + slack) return Math.min(5 * power, Number.MAX_VALUE);
  return Math.min(10 * power, Number.MAX_VALUE);
}

const Largest = Number.MAX_VALUE;
const clampValue = (v) => Math.min(Largest, Math.max(-Largest, v));

function ticksOf(low, high, step) {
  const ticks = [];
  const last = Math.floor(high / step);
  for (let k = Math.ceil(low / step); k <= last && ticks.length < 50; k += 1) {
    const tick = k * step;
    if (tick >= low && tick <= high && (ticks.length === 0 || tick > ticks[ticks.length - 1])) {
      ticks.push(tick === 0 ? 0 : tick);
    }
    if (k + 1 === k) break;
  }
  return ticks;
}

// A linear scale over [low, high] for a pane height pixels tall: {low, high, step, ticks}, the ticks
// those to label. rules: pixelsPerValueTick, edgeClearance.
export function valueScale(low, high, height, rules) {
  const middle = low * 0.5 + high * 0.5;
  let half = high * 0.5 - low * 0.5;
  if (!(half > Math.abs(middle) * 1e-12)) half = middle !== 0 ? Math.abs(middle) * 0.05 : 1;
  if (half < 1e-290) half = 1;
  half = Math.min(half * 1.05, Largest);
  return ticksOver(clampValue(middle - half), clampValue(middle + half), height, rules, half);
}

// The ticks of a scale that shows [low, high] exactly (as a scale the user set does). half: the
// half of the range the first step is chosen by.
export function ticksOver(low, high, height, rules, half = high * 0.5 - low * 0.5) {
  const targetTicks = Math.max(2, Math.floor(height / rules.pixelsPerValueTick));
  const scale = { low, high, step: 0, ticks: [] };
  const inset = Math.min(0.45, rules.edgeClearance / Math.max(height, 1));
  const span = scale.high * 0.5 - scale.low * 0.5;
  const labelLow = scale.low + span * (2 * inset);
  const labelHigh = scale.high - span * (2 * inset);
  scale.step = niceStep((half / targetTicks) * 2);
  scale.ticks = ticksOf(labelLow, labelHigh, scale.step);
  const fewest = Math.max(3, Math.floor(targetTicks / 2));
  for (let finer = 0; finer < 4 && scale.ticks.length < fewest && (finer < 2 || scale.ticks.length < 2); ++finer) {
    scale.step = niceStep(scale.step * 0.35);
    scale.ticks = ticksOf(labelLow, labelHigh, scale.step);
  }
  if (scale.ticks.length < 2) {
    scale.step = span;
    scale.ticks = [scale.low + span / 2, scale.high - span / 2];
  }
  return scale;
}

// The labels of a linear scale's ticks.
export const tickLabels = (scale) => scale.ticks.map((tick) => tickText(tick, scale.step));
