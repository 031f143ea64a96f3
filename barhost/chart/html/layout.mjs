// Where everything of a frame goes: the panes, their scales, the time axis, the bars gathered into
// columns, and the messages of panes with nothing to draw. Nothing here draws: paint.mjs does, from
// what this returns.

import { priceText, roundText } from "./number-text.mjs";
import { hasValue, gather, rangesOf } from "./summaries.mjs";
import { paneScale } from "./price-scale.mjs";
import { timeAxis } from "./time-axis.mjs";

const MarginTop = 8;
const MarginBottom = 66;  // two lines of time labels and the axis title
const MinMarginRight = 40;

// The first bar from bar on whose open and close are there (what the percent base and the last close
// read), or -1 (a few bars looked at, at most).
function firstWithPrices(data, first, end) {
  for (let i = first; i < end && i < first + 1000; ++i) {
    if (Number.isFinite(data.close[i]) && Number.isFinite(data.open[i])) return i;
  }
  return -1;
}

// The last bar before end whose open and close are there, or -1 (a few bars looked at, at most).
function lastWithPrices(data, first, end) {
  for (let i = end - 1; i >= first && i >= end - 1000; --i) {
    if (Number.isFinite(data.close[i]) && Number.isFinite(data.open[i])) return i;
  }
  return -1;
}

// The last bar on show with a value of the series, or -1.
function lastWithValue(s, first, end) {
  for (let i = Math.min(end, s.length) - 1; i >= first && i >= end - 1000; --i) if (hasValue(s, i)) return i;
  return -1;
}

// Why a pane of series has no line: nothing plotted on show, or only values that are no numbers.
function seriesMessage(data, first, end) {
  for (const s of data.series) {
    for (let i = first; i < Math.min(end, s.length); ++i) {
      if (s.plotted === null || s.plotted[i] !== 0) {
        return "No finite values: those plotted here are infinite or not numbers";
      }
    }
  }
  return "No plotted values";
}

// state: {view: {first, end}, priceMode, set: {prices, values}}; size: {width, height} of the plot
// in CSS pixels; widthOf(text): a label's width in the font drawn.
export function layout(state, data, blocks, times, settings, size, widthOf) {
  const rules = settings.rules;
  const { view } = state;
  const n = data.n;
  const L = { cssWidth: size.width, cssHeight: size.height, n, view: { ...view }, empty: n === 0 };
  if (n === 0) return L;
  const plotHeight = Math.max(40, size.height - MarginTop - MarginBottom);
  const hasSeriesPane = data.series.length > 0;
  // The series' pane follows the window's height, at a third of the plot.
  const seriesHeight = hasSeriesPane ? Math.max(40, Math.round((plotHeight - rules.paneGap) * 0.3)) : 0;
  const pricesHeight = hasSeriesPane ? plotHeight - rules.paneGap - seriesHeight : plotHeight;
  const first = Math.max(0, Math.floor(view.first));
  const end = Math.min(n, Math.ceil(view.end));
  L.first = first;
  L.end = end;
  L.hasSeriesPane = hasSeriesPane;
  // The bars whose middles are on show.
  const shownFirst = Math.max(0, Math.ceil(view.first - 0.5));
  const shownEnd = Math.min(n, Math.floor(view.end - 0.5) + 1);

  // The scales first: the right margin holds their labels, and the columns fill what is left.
  const ranges = rangesOf(data, blocks, first, end);
  const unit = data.priceUnit;
  const baseBar = firstWithPrices(data, shownFirst, end);
  const base = baseBar >= 0 ? data.close[baseBar] / unit : NaN;
  L.priceScale = ranges.priceLow <= ranges.priceHigh
    ? paneScale(state.priceMode, ranges.priceLow / unit, ranges.priceHigh / unit, base, pricesHeight,
      state.set.prices, rules)
    : null;
  L.seriesScale = hasSeriesPane && ranges.lineLow <= ranges.lineHigh
    ? paneScale("linear", ranges.lineLow, ranges.lineHigh, NaN, seriesHeight, state.set.values, rules)
    : null;
  L.seriesMessage = hasSeriesPane && !L.seriesScale ? seriesMessage(data, first, end) : "";

  // The last values on show, marked on the axis: the close, and each series' last value.
  L.lastBar = shownEnd - 1;
  L.markers = [];
  const closeBar = lastWithPrices(data, first, shownEnd);
  if (L.priceScale && closeBar >= 0) {
    const close = data.close[closeBar] / unit;
    L.markers.push({ pane: "prices", value: close, text: priceText(close, data.priceDecimals),
      up: data.close[closeBar] >= data.open[closeBar] });
  }
  data.series.forEach((s, k) => {
    const bar = lastWithValue(s, first, end);
    if (L.seriesScale && bar >= 0) L.markers.push({ pane: "values", value: s.values[bar], text: roundText(s.values[bar]), k });
  });
  let widest = 0;
  for (const scale of [L.priceScale, L.seriesScale]) {
    if (scale) for (const tick of scale.ticks) widest = Math.max(widest, widthOf(tick.label));
  }
  for (const marker of L.markers) widest = Math.max(widest, widthOf(marker.text) + 8);
  const marginLeft = Math.ceil(rules.axisNameBaseline + rules.descent * rules.axisNameFontSize + rules.labelGap);
  const marginRight = Math.max(MinMarginRight, Math.ceil(widest + 2 * rules.labelGap));
  const width = Math.max(1, size.width - marginLeft - marginRight);
  L.marginLeft = marginLeft;
  L.width = width;
  L.prices = { left: marginLeft, top: MarginTop, width, height: pricesHeight };
  L.values = { left: marginLeft, top: MarginTop + pricesHeight + rules.paneGap, width, height: seriesHeight };
  L.bottom = hasSeriesPane ? L.values : L.prices;
  L.pixelsPerBar = width / (view.end - view.first);
  L.gathered = gather(data, blocks, first, end, view.first, L.pixelsPerBar, width);

  // The time axis ticks the bars whose middles are on show.
  L.axisInput = { first: shownFirst, end: shownEnd, pixelsPerBar: L.pixelsPerBar };
  L.axis = timeAxis(times, n, settings.clock, shownFirst, shownEnd, L.pixelsPerBar, rules);
  return L;
}

export const xOfBar = (L, bar) => L.marginLeft + (bar + 0.5 - L.view.first) * L.pixelsPerBar;

// The bar under a point x pixels from the plot's left, among those on show.
export function barAt(L, x) {
  const bar = Math.floor(L.view.first + (x - L.marginLeft) / L.pixelsPerBar);
  return Math.min(Math.max(bar, Math.max(0, Math.floor(L.view.first))), Math.min(L.n, Math.ceil(L.view.end)) - 1);
}
