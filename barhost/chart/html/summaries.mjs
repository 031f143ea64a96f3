// The bars gathered into pixel columns, and the ranges of values on show, read from summaries of
// blocks of bars where a column holds many: blocks of 16 bars and blocks of 256, so that a column of
// thousands of bars reads a few summaries and the bars at its two ends only. A block's summary is
// where its extremes are (the C++ side found them: BlockExtremes.h), read from the bars themselves:
// per small block a byte, the bar in it of the least value in its low four bits and of the greatest
// in the high four; per large block two bytes, a byte each. A column whose bars all have their four
// prices (and, for a line, all a value) is read from them; any other bar by bar, so that gaps and
// NaN show as they are (counts of bars without them, summed from the first bar, tell which is which
// at once).

const Small = 16;
const Large = 256;

export const hasValue = (s, i) => i < s.length && (s.plotted === null || s.plotted[i] !== 0) && Number.isFinite(s.values[i]);
const hasPrices = (data, i) => Number.isFinite(data.open[i]) && Number.isFinite(data.high[i]) &&
  Number.isFinite(data.low[i]) && Number.isFinite(data.close[i]);

// Where the extremes of values are, per block, packed as the C++ side packs them; for the prices
// whose lows and highs do not hold their opens and closes, of each bar's least and greatest price.
function extremesOf(values, small, large, least) {
  const smalls = Math.floor(values.length / Small), larges = Math.floor(values.length / Large);
  const better = least ? (a, b) => a < b : (a, b) => a > b;
  for (let j = 0; j < smalls; ++j) {
    let best = j * Small;
    for (let i = best + 1; i < (j + 1) * Small; ++i) if (better(values[i], values[best])) best = i;
    small[j] = (small[j] & (least ? 0xf0 : 0x0f)) | ((best - j * Small) << (least ? 0 : 4));
  }
  for (let J = 0; J < larges; ++J) {
    let best = J * Large;
    for (let i = best + 1; i < (J + 1) * Large; ++i) if (better(values[i], values[best])) best = i;
    large[J] = (large[J] & (least ? 0xff00 : 0x00ff)) | ((best - J * Large) << (least ? 0 : 8));
  }
}

// How many bars before each bar (and before the end) are without their four prices; null where none
// is (prices as counts always have them).
function pricesMissing(data) {
  const { n, open, high, low, close } = data;
  if (open instanceof Int32Array) return null;
  const out = new Int32Array(n + 1);
  let count = 0;
  for (let i = 0; i < n; ++i) {
    out[i] = count;
    // x - x is 0 for every finite x, and NaN for NaN and the infinities.
    if (!(open[i] - open[i] === 0 && high[i] - high[i] === 0 && low[i] - low[i] === 0 && close[i] - close[i] === 0)) {
      ++count;
    }
  }
  out[n] = count;
  return count === 0 ? null : out;
}

// The same of bars without a value of a series.
function valuesMissing(s, n) {
  if (s.complete) return null;
  const { values, plotted } = s;
  const known = Math.min(n, s.length);
  const missing = new Int32Array(n + 1);
  let absent = 0;
  for (let i = 0; i < known; ++i) {
    missing[i] = absent;
    if (!(values[i] - values[i] === 0) || (plotted !== null && plotted[i] === 0)) ++absent;
  }
  for (let i = known; i <= n; ++i) missing[i] = absent + (i - known);
  return missing[n] === 0 ? null : missing;
}

// Blocks over two arrays of values, one read for its least values (low), one for its greatest
// (high), with where their blocks' extremes are packed as above: {low, high, small, large}.
function levels(low, high, extremes) {
  return { low, high, small: extremes.small, large: extremes.large };
}

export function summarise(data) {
  const n = data.n;
  const prices = { range: levels(data.low, data.high, data.extremes), missing: pricesMissing(data) };
  if (data.pricesOrdered) {
    prices.all = prices.range;
  } else {
    // Each bar's least and greatest price, and where their blocks' extremes are.
    const least = new Float64Array(n), most = new Float64Array(n);
    for (let i = 0; i < n; ++i) {
      least[i] = Math.min(data.low[i], data.open[i], data.close[i]);
      most[i] = Math.max(data.high[i], data.open[i], data.close[i]);
    }
    const small = new Uint8Array(data.extremes.small.length), large = new Uint16Array(data.extremes.large.length);
    extremesOf(least, small, large, true);
    extremesOf(most, small, large, false);
    prices.all = levels(least, most, { small, large });
  }
  const series = data.series.map((s) => ({ line: levels(s.values, s.values, s.extremes), missing: valuesMissing(s, n) }));
  return { prices, series };
}

const none = (missing, a, b) => missing === null || missing[a] === missing[b];

// The first bar of the least value (of lv.low) and of the greatest (of lv.high) over [a, b), all of
// whose bars have them: of the bars at its ends, and of the blocks' extremes between; left in
// lowBar and highBar, so that no object is made for the two.
let lowBar = 0;
let highBar = 0;
function rangeExtremes(lv, a, b) {
  const { low: lows, high: highs, small, large } = lv;
  let lo = a, hi = a;
  let lv0 = lows[a], hv0 = highs[a];
  let i = a;
  const headEnd = Math.min(b, Math.ceil(a / Small) * Small);
  for (; i < headEnd; ++i) {
    if (lows[i] < lv0) { lv0 = lows[i]; lo = i; }
    if (highs[i] > hv0) { hv0 = highs[i]; hi = i; }
  }
  const smallEnd = Math.max(i, Math.floor(b / Small) * Small);
  const largeStart = Math.min(smallEnd, Math.ceil(i / Large) * Large);
  for (; i < largeStart; i += Small) {
    const e = small[i >> 4];
    const l = i + (e & 15), h = i + (e >> 4);
    if (lows[l] < lv0) { lv0 = lows[l]; lo = l; }
    if (highs[h] > hv0) { hv0 = highs[h]; hi = h; }
  }
  const largeEnd = Math.max(i, Math.floor(b / Large) * Large);
  for (; i < largeEnd; i += Large) {
    const e = large[i >> 8];
    const l = i + (e & 255), h = i + (e >> 8);
    if (lows[l] < lv0) { lv0 = lows[l]; lo = l; }
    if (highs[h] > hv0) { hv0 = highs[h]; hi = h; }
  }
  for (; i < smallEnd; i += Small) {
    const e = small[i >> 4];
    const l = i + (e & 15), h = i + (e >> 4);
    if (lows[l] < lv0) { lv0 = lows[l]; lo = l; }
    if (highs[h] > hv0) { hv0 = highs[h]; hi = h; }
  }
  for (; i < b; ++i) {
    if (lows[i] < lv0) { lv0 = lows[i]; lo = i; }
    if (highs[i] > hv0) { hv0 = highs[i]; hi = i; }
  }
  lowBar = lo;
  highBar = hi;
}

// The lowest and highest price (in the prices' own terms, counts or doubles) and series value of
// bars [first, end). (summaries = false reads every bar: the page's tests compare the two.)
export function rangesOf(data, blocks, first, end, summaries = true) {
  const r = { priceLow: Infinity, priceHigh: -Infinity, lineLow: Infinity, lineHigh: -Infinity };
  if (first >= end) return r;
  const p = blocks.prices;
  if (summaries && none(p.missing, first, end)) {
    rangeExtremes(p.all, first, end);
    r.priceLow = p.all.low[lowBar];
    r.priceHigh = p.all.high[highBar];
  } else {
    for (let i = first; i < end; ++i) {
      if (!hasPrices(data, i)) continue;
      r.priceLow = Math.min(r.priceLow, data.low[i], data.open[i], data.close[i]);
      r.priceHigh = Math.max(r.priceHigh, data.high[i], data.open[i], data.close[i]);
    }
  }
  data.series.forEach((s, k) => {
    const b = Math.min(end, s.length);
    if (first >= b) return;
    const summary = blocks.series[k];
    if (summaries && none(summary.missing, first, b)) {
      rangeExtremes(summary.line, first, b);
      r.lineLow = Math.min(r.lineLow, s.values[lowBar]);
      r.lineHigh = Math.max(r.lineHigh, s.values[highBar]);
      return;
    }
    for (let i = first; i < b; ++i) {
      if (hasValue(s, i)) {
        r.lineLow = Math.min(r.lineLow, s.values[i]);
        r.lineHigh = Math.max(r.lineHigh, s.values[i]);
      }
    }
  });
  return r;
}

// A series line as it is gathered bar by bar: per column, the first, lowest, highest and last value
// of the run that starts the column, and past the first gap in the column the rest of it as one more
// run, as no finer gap can show within one pixel; a run after a gap starts a new piece of the line.
// The SVG gathers its columns by the same rule (ColumnAggregation.cpp).
class Line {
  constructor(s) {
    this.s = s;
    this.points = { x: [], v: [], starts: [] };  // the vertices, as three arrays
    this.x = 0;  // of the column being gathered
    this.broken = true;  // the bar before had no value
    this.gapInColumn = false;
    this.inRun = false;
    this.starts = false;
    this.tail = false;
    this.firstBar = 0; this.firstV = 0;
    this.minBar = 0; this.minV = 0;
    this.maxBar = 0; this.maxV = 0;
    this.lastBar = 0; this.lastV = 0;
  }
  value(bar, v) {
    if (!this.inRun || (this.gapInColumn && !this.tail)) {
      const tail = this.inRun;
      this.flush();
      this.inRun = true;
      this.starts = this.broken || tail;
      this.tail = tail;
      this.firstBar = this.minBar = this.maxBar = this.lastBar = bar;
      this.firstV = this.minV = this.maxV = this.lastV = v;
    } else {
      if (v < this.minV) { this.minV = v; this.minBar = bar; }
      if (v > this.maxV) { this.maxV = v; this.maxBar = bar; }
      this.lastBar = bar;
      this.lastV = v;
    }
    this.broken = false;
  }
  gap() {
    this.broken = true;
    if (this.inRun) this.gapInColumn = true;
  }
  // A whole column of values without a gap, from their first, extremes and last: as value() would
  // take them one by one.
  run(first, minBar, maxBar, last) {
    const values = this.s.values;
    this.flush();
    this.inRun = true;
    this.starts = this.broken;
    this.tail = false;
    this.firstBar = first; this.firstV = values[first];
    this.minBar = minBar; this.minV = values[minBar];
    this.maxBar = maxBar; this.maxV = values[maxBar];
    this.lastBar = last; this.lastV = values[last];
    this.broken = false;
  }
  endColumn() {
    this.flush();
    this.gapInColumn = false;
  }
  // The run's vertices in bar order, each bar once: the first, the lowest and highest in the order
  // they came, the last.
  flush() {
    if (!this.inRun) return;
    const lowFirst = this.minBar <= this.maxBar;
    this.vertex(this.firstBar, this.firstV, this.starts, -1);
    this.vertex(lowFirst ? this.minBar : this.maxBar, lowFirst ? this.minV : this.maxV, false, this.firstBar);
    this.vertex(lowFirst ? this.maxBar : this.minBar, lowFirst ? this.maxV : this.minV, false,
      lowFirst ? this.minBar : this.maxBar);
    this.vertex(this.lastBar, this.lastV, false, lowFirst ? this.maxBar : this.minBar);
    this.inRun = false;
  }
  vertex(bar, v, starts, barBefore) {
    if (bar <= barBefore) return;  // a bar already taken
    this.points.x.push(this.x);
    this.points.v.push(v);
    this.points.starts.push(starts);
  }
}

// Per pixel column of a plot width pixels wide showing the view from bar viewFirst at pixelsPerBar
// (per bar where bars are wider than pixels), the first open, highest high, lowest low and last close
// of the bars [first, end) in it, in the prices' own terms, and the series lines.
export function gather(data, blocks, first, end, viewFirst, pixelsPerBar, width, summaries = true) {
  const { open, high, low, close } = data;
  const dense = pixelsPerBar < 1;
  const columns = { dense, pixelsPerBar, x: [], o: [], h: [], l: [], c: [] };
  const lines = data.series.map((s) => new Line(s));
  const p = blocks.prices;
  // The bars [a, b) of one column, at x.
  const column = (a, b, x) => {
    if (summaries && none(p.missing, a, b)) {
      columns.x.push(x);
      columns.o.push(open[a]);
      rangeExtremes(p.range, a, b);
      columns.h.push(high[highBar]);
      columns.l.push(low[lowBar]);
      columns.c.push(close[b - 1]);
    } else {
      let valid = false, o = 0, h = 0, l = 0, c = 0;
      for (let i = a; i < b; ++i) {
        if (!hasPrices(data, i)) continue;
        if (!valid) {
          valid = true;
          o = open[i];
          h = high[i];
          l = low[i];
        } else {
          if (high[i] > h) h = high[i];
          if (low[i] < l) l = low[i];
        }
        c = close[i];
      }
      if (valid) {
        columns.x.push(x);
        columns.o.push(o);
        columns.h.push(h);
        columns.l.push(l);
        columns.c.push(c);
      }
    }
    for (let k = 0; k < lines.length; ++k) {
      const line = lines[k];
      line.x = x;
      const s = line.s;
      const summary = blocks.series[k];
      if (summaries && b <= s.length && none(summary.missing, a, b)) {
        rangeExtremes(summary.line, a, b);
        line.run(a, lowBar, highBar, b - 1);
      } else {
        for (let i = a; i < b; ++i) {
          if (hasValue(s, i)) line.value(i, s.values[i]); else line.gap();
        }
      }
      line.endColumn();
    }
  };
  if (!dense) {
    for (let i = first; i < end; ++i) column(i, i + 1, (i + 0.5 - viewFirst) * pixelsPerBar);
  } else {
    // Column k holds the bars whose middles fall in its pixel.
    const startOf = (k) => Math.min(end, Math.max(first, Math.ceil(k / pixelsPerBar + viewFirst - 0.5)));
    const count = Math.ceil(width);
    for (let k = 0, a = startOf(0); k < count && a < end; ++k) {
      const b = k + 1 === count ? end : startOf(k + 1);
      if (b > a) column(a, b, k + 0.5);
      a = b;
    }
  }
  return { columns, lines: lines.map((line, k) => ({ points: line.points, k })) };
}
