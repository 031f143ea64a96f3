// The page's scales of a pane: linear (the SVG's, value-axis.mjs), logarithmic, or in percent of a
// base value (the close of the first bar on show); fitted to the values on show, or over a range the
// user set by dragging the axis. A scale maps values to positions through its own coordinate y
// (the value, its log10, or the percent) and labels its ticks.

import { countText, decimalExponent, powerOfTen, tickText } from "./number-text.mjs";
import { ticksOver, valueScale } from "./value-axis.mjs";

const percentText = (y, step) => (y > 0 ? "+" : "") + tickText(y, step) + "%";

function coordinates(mode, base) {
  if (mode === "log") return { toY: (v) => Math.log10(v), fromY: (y) => Math.pow(10, y) };
  if (mode === "percent") return { toY: (v) => (v / base - 1) * 100, fromY: (y) => base * (1 + y / 100) };
  return { toY: (v) => v, fromY: (y) => y };
}

// Ticks of a log scale over [low, high] (log10 of the values): 1, 2 and 5 times powers of ten, or
// the powers alone, or every few of them, as the pane's room per decade allows; within a decade, the
// linear scale's ticks of the values.
function logTicks(low, high, height, rules) {
  const decades = high - low;
  const perDecade = height / decades;
  const ticks = [];
  if (decades >= 1 && perDecade >= rules.pixelsPerValueTick / 2) {
    const multiples = perDecade >= 3 * rules.pixelsPerValueTick ? [1, 2, 5] : [1];
    for (let e = Math.floor(low); e <= Math.ceil(high) && ticks.length < 60; ++e) {
      for (const m of multiples) {
        const v = m * powerOfTen(e);
        const y = Math.log10(v);
        if (y >= low && y <= high) ticks.push({ y, label: tickText(v, m === 1 ? v : powerOfTen(e)) });
      }
    }
  } else if (decades >= 1) {
    const every = Math.ceil(rules.pixelsPerValueTick / perDecade);
    for (let e = Math.ceil(low / every) * every; e <= high && ticks.length < 60; e += every) {
      ticks.push({ y: e, label: tickText(powerOfTen(e), powerOfTen(e)) });
    }
  }
  if (ticks.length >= 2) return { ticks, step: null };
  const linear = ticksOver(Math.pow(10, low), Math.pow(10, high), height, rules);
  return { ticks: linear.ticks.filter((v) => v > 0).map((v) => ({ y: Math.log10(v), label: tickText(v, linear.step) })),
    step: linear.step };
}

// The scale of a pane height pixels tall for values from low to high (finite, low <= high), in a
// mode ("linear", "log" or "percent" of base); set: a range the user set in the mode's coordinate,
// or null to fit. A log scale of values not all above zero is linear (mode says which was taken).
export function paneScale(mode, low, high, base, height, set, rules) {
  if (mode === "log" && !(low > 0)) mode = "linear";
  if (mode === "percent" && !(base > 0 && Number.isFinite(base))) mode = "linear";
  const { toY, fromY } = coordinates(mode, base);
  let y0 = toY(low), y1 = toY(high);
  if (mode === "log") {
    // As the linear scale, a little room above and below, and a band around a single value.
    const half = Math.max((y1 - y0) / 2, 0.01);
    const middle = (y0 + y1) / 2;
    y0 = middle - half * 1.05;
    y1 = middle + half * 1.05;
  }
  let scale;
  if (set) {
    scale = ticksOver(set.low, set.high, height, rules);
  } else if (mode === "log") {
    scale = { low: y0, high: y1 };
  } else {
    scale = valueScale(y0, y1, height, rules);
  }
  const out = { mode, base, low: scale.low, high: scale.high, toY, fromY, step: scale.step, ticks: [] };
  if (mode === "log") {
    const log = logTicks(out.low, out.high, height, rules);
    out.ticks = log.ticks;
    out.step = log.step;
  } else {
    const label = mode === "percent" ? percentText : tickText;
    out.ticks = scale.ticks.map((y) => ({ y, label: label(y, scale.step) }));
  }
  return out;
}

// Where a value goes, from 0 at the bottom to 1 at the top; fractionOfY of the scale's coordinate
// (a tick's y). Halves keep the differences finite even for values near the largest double.
export const fractionOfY = (scale, y) => (y * 0.5 - scale.low * 0.5) / (scale.high * 0.5 - scale.low * 0.5);
export const fractionIn = (scale, value) => fractionOfY(scale, scale.toY(value));

// The value at a fraction of the pane's height.
export function valueAt(scale, fraction) {
  return scale.fromY(scale.low + fraction * (scale.high - scale.low));
}

// The text of a value at the pointer's height: prices with the input's decimals where it has them,
// else a tenth of the tick step finer than the ticks; a percent scale in percent. Empty where the
// value is no finite number.
export function pointerText(scale, value, decimals) {
  if (!Number.isFinite(value)) return "";
  if (scale.mode === "percent") {
    const y = scale.toY(value);
    return Number.isFinite(y) ? percentText(y, Math.abs(scale.high - scale.low) / 1000) : "";
  }
  if (decimals !== null && decimals !== undefined && Math.abs(value) < 2e9 / Math.pow(10, decimals)) {
    return countText(Math.round(value * Math.pow(10, decimals)), decimals);
  }
  const step = scale.step ? scale.step / 10 : Math.abs(value) / 1000 || 1;
  return tickText(value, powerOfTen(decimalExponent(step, 1e-9)));
}
