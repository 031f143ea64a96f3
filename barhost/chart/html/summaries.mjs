// The bars gathered into pixel columns, and the ranges of values on show, read from summaries of
// blocks of bars where a column holds many: blocks of 16 bars, and blocks of 16 of those, so that a
// column of thousands of bars reads a few summaries and the bars at its two ends only. Per block: its
// highest high, lowest low and the extremes of all its prices, and per series its lowest and highest
// value with their first bars. A column whose bars all have their four prices (and, for a line, all
// a value) is read from them; any other bar by bar, so that gaps and NaN show as they are (counts
// of bars without them, summed from the first bar, tell which is which at once).

const Small = 16;
const Large = 256;

export const hasValue = (s, i) => i < s.length && (s.plotted === null || s.plotted[i] !== 0) && Number.isFinite(s.values[i]);
const hasPrices = (data, i) => Number.isFinite(data.open[i]) && Number.isFinite(data.high[i]) &&
  Number.isFinite(data.low[i]) && Number.isFinite(data.close[i]);

// Per block of 16 bars its highest high and lowest low, where the C++ side found them (extremes:
// one byte a block, the low four bits the lowest's bar in it, the high four the highest's); and the
// least and greatest of all its prices, the same where every bar's low and high hold its open and
// close, else found here.
function priceBlocks(data, count) {
  const { open, high, low, close, extremes } = data;
  const h = new Float64Array(count), l = new Float64Array(count);
  for (let j = 0; j < count; ++j) {
    const e = extremes[j];
    h[j] = high[j * Small + (e >> 4)];
    l[j] = low[j * Small + (e & 15)];
  }
  if (data.pricesOrdered) return { h, l, least: l, most: h };
  const least = new Float64Array(count), most = new Float64Array(count);
  for (let j = 0, i = 0; j < count; ++j) {
    let oc = l[j], co = h[j];
    for (const e = i + Small; i < e; ++i) {
      const bo = open[i], bc = close[i];
      if (bo < oc) oc = bo;
      if (bc < oc) oc = bc;
      if (bo > co) co = bo;
      if (bc > co) co = bc;
    }
    least[j] = oc;
    most[j] = co;
  }
  return { h, l, least, most };
}

// The greatest, and the least, of each run of size values.
function blockMax(values, size, count) {
  const out = new Float64Array(count);
  for (let j = 0, i = 0; j < count; ++j) {
    let m = -Infinity;
    for (const e = i + size; i < e; ++i) if (values[i] > m) m = values[i];
    out[j] = m;
  }
  return out;
}

function blockMin(values, size, count) {
  const out = new Float64Array(count);
  for (let j = 0, i = 0; j < count; ++j) {
    let m = Infinity;
    for (const e = i + size; i < e; ++i) if (values[i] < m) m = values[i];
    out[j] = m;
  }
  return out;
}

// Per block the first bar of its least value and of its greatest, from the C++ side's extremes; and
// how many bars before each bar (and before the end) are without a value of the series (null where
// none is).
function seriesBlocks(s, n) {
  const { values, plotted, extremes } = s;
  const known = Math.min(n, s.length);
  const count = Math.floor(known / Small);
  const minBar = new Int32Array(count), maxBar = new Int32Array(count);
  for (let j = 0; j < count; ++j) {
    const e = extremes[j];
    minBar[j] = j * Small + (e & 15);
    maxBar[j] = j * Small + (e >> 4);
  }
  if (s.complete) return { minBar, maxBar, missing: null };
  const missing = new Int32Array(n + 1);
  let absent = 0;
  for (let i = 0; i < known; ++i) {
    missing[i] = absent;
    // v - v is 0 for every finite v, and NaN for NaN and the infinities.
    if (!(values[i] - values[i] === 0) || (plotted !== null && plotted[i] === 0)) ++absent;
  }
  for (let i = known; i <= n; ++i) missing[i] = absent + (i - known);
  return { minBar, maxBar, missing: missing[n] === 0 ? null : missing };
}

// The same of a level of blocks, from the bars the level below has.
function largeArg(values, small, count, greatest) {
  const out = new Int32Array(count);
  const ratio = Large / Small;
  for (let J = 0, j = 0; J < count; ++J) {
    let best = small[j];
    for (const e = j + ratio; j < e; ++j) {
      if (greatest ? values[small[j]] > values[best] : values[small[j]] < values[best]) best = small[j];
    }
    out[J] = best;
  }
  return out;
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

export function summarise(data) {
  const n = data.n;
  const smalls = Math.floor(n / Small);
  const larges = Math.floor(n / Large);
  const ratio = Large / Small;
  const small = priceBlocks(data, smalls);
  const prices = { high: [small.h], low: [small.l], least: [small.least], most: [small.most],
    missing: pricesMissing(data) };
  for (const name of ["high", "most"]) prices[name].push(blockMax(prices[name][0], ratio, larges));
  for (const name of ["low", "least"]) prices[name].push(blockMin(prices[name][0], ratio, larges));
  const series = data.series.map((s) => {
    const large = Math.floor(Math.min(n, s.length) / Large);
    const { minBar, maxBar, missing } = seriesBlocks(s, n);
    return {
      minBar: [minBar, largeArg(s.values, minBar, large, false)],
      maxBar: [maxBar, largeArg(s.values, maxBar, large, true)],
      missing,
    };
  });
  return { prices, series };
}

const none = (missing, a, b) => missing === null || missing[a] === missing[b];

// The greatest of values over [a, b): the bars at its ends, and the blocks' greatest (levels)
// between; and the least, likewise.
function rangeMax(values, levels, a, b) {
  const small = levels[0], large = levels[1];
  let m = -Infinity;
  let i = a;
  const headEnd = Math.min(b, Math.ceil(a / Small) * Small);
  for (; i < headEnd; ++i) if (values[i] > m) m = values[i];
  const smallEnd = Math.floor(b / Small) * Small;
  const largeStart = Math.min(smallEnd, Math.ceil(i / Large) * Large);
  for (; i < largeStart; i += Small) if (small[i / Small] > m) m = small[i / Small];
  const largeEnd = Math.floor(b / Large) * Large;
  for (; i < largeEnd; i += Large) if (large[i / Large] > m) m = large[i / Large];
  for (; i < smallEnd; i += Small) if (small[i / Small] > m) m = small[i / Small];
  for (; i < b; ++i) if (values[i] > m) m = values[i];
  return m;
}

function rangeMin(values, levels, a, b) {
  const small = levels[0], large = levels[1];
  let m = Infinity;
  let i = a;
  const headEnd = Math.min(b, Math.ceil(a / Small) * Small);
  for (; i < headEnd; ++i) if (values[i] < m) m = values[i];
  const smallEnd = Math.floor(b / Small) * Small;
  const largeStart = Math.min(smallEnd, Math.ceil(i / Large) * Large);
  for (; i < largeStart; i += Small) if (small[i / Small] < m) m = small[i / Small];
  const largeEnd = Math.floor(b / Large) * Large;
  for (; i < largeEnd; i += Large) if (large[i / Large] < m) m = large[i / Large];
  for (; i < smallEnd; i += Small) if (small[i / Small] < m) m = small[i / Small];
  for (; i < b; ++i) if (values[i] < m) m = values[i];
  return m;
}

// The first bar of the least value of [a, b), all of whose bars have one, from the bars at its ends
// and the blocks' (levels: the bar of each block's least) between; of the greatest, with most.
function rangeArg(values, levels, a, b, most) {
  const small = levels[0], large = levels[1];
  let best = a;
  let v = values[a];
  let i = a;
  const headEnd = Math.min(b, Math.ceil(a / Small) * Small);
  const smallEnd = Math.floor(b / Small) * Small;
  const largeEnd = Math.floor(b / Large) * Large;
  for (;;) {
    let bar;
    if (i < headEnd || (i >= smallEnd && i < b)) {
      bar = i++;
    } else if (i < smallEnd && (i % Large !== 0 || i + Large > largeEnd)) {
      bar = small[i / Small];
      i += Small;
    } else if (i < largeEnd) {
      bar = large[i / Large];
      i += Large;
    } else {
      return best;
    }
    const w = values[bar];
    if (most ? w > v : w < v) {
      v = w;
      best = bar;
    }
  }
}

// The lowest and highest price (in the prices' own terms, counts or doubles) and series value of
// bars [first, end). (summaries = false reads every bar: the page's tests compare the two.)
export function rangesOf(data, blocks, first, end, summaries = true) {
  const r = { priceLow: Infinity, priceHigh: -Infinity, lineLow: Infinity, lineHigh: -Infinity };
  if (first >= end) return r;
  const p = blocks.prices;
  if (summaries && none(p.missing, first, end)) {
    // The bars at the ends by their lows and highs, their opens and closes besides.
    r.priceLow = Math.min(rangeMin(data.low, p.least, first, end), rangeMin(data.open, p.least, first, end),
      rangeMin(data.close, p.least, first, end));
    r.priceHigh = Math.max(rangeMax(data.high, p.most, first, end), rangeMax(data.open, p.most, first, end),
      rangeMax(data.close, p.most, first, end));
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
      r.lineLow = Math.min(r.lineLow, s.values[rangeArg(s.values, summary.minBar, first, b, false)]);
      r.lineHigh = Math.max(r.lineHigh, s.values[rangeArg(s.values, summary.maxBar, first, b, true)]);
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
    this.points = [];  // {x, v, starts}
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
  flush() {
    if (!this.inRun) return;
    const vertices = [[this.firstBar, this.firstV], [this.minBar, this.minV], [this.maxBar, this.maxV],
      [this.lastBar, this.lastV]].sort((a, b) => a[0] - b[0]);
    for (let k = 0; k < vertices.length; ++k) {
      if (k > 0 && vertices[k][0] === vertices[k - 1][0]) continue;
      this.points.push({ x: this.x, v: vertices[k][1], starts: this.starts && k === 0 });
    }
    this.inRun = false;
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
      columns.h.push(rangeMax(high, p.high, a, b));
      columns.l.push(rangeMin(low, p.low, a, b));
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
    lines.forEach((line, k) => {
      line.x = x;
      const s = line.s;
      const summary = blocks.series[k];
      if (summaries && b <= s.length && none(summary.missing, a, b)) {
        line.run(a, rangeArg(s.values, summary.minBar, a, b, false), rangeArg(s.values, summary.maxBar, a, b, true), b - 1);
      } else {
        for (let i = a; i < b; ++i) {
          if (hasValue(s, i)) line.value(i, s.values[i]); else line.gap();
        }
      }
      line.endColumn();
    });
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
