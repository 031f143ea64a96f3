// The chart's data out of the page: blocks of base64 in <script type="application/octet-stream">
// elements, in the forms the C++ side chose (HtmlData.cpp, CompactData.h): times as steps in a unit,
// prices as counts of 10^-decimals (the open from the close before, the high, low and close from the
// open), those differences as narrow integers with escapes, else doubles and 64-bit times.
// Prices stay counts: columns and ranges are found on them (their order is the prices'), and only
// what is drawn or shown is divided by the unit.

const littleEndian = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;

function decodeBase64(text) {
  if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// The bytes of a block; the block leaves the page, so that its text can be freed.
function blockBytes(document, id) {
  const element = document.getElementById(id);
  const bytes = decodeBase64(element.textContent);
  element.remove();
  return bytes;
}

const Views = { 1: [Int8Array, "getInt8"], 2: [Int16Array, "getInt16"], 4: [Int32Array, "getInt32"],
  8: [Float64Array, "getFloat64"], u2: [Uint16Array, "getUint16"] };

// A block as a typed array of little-endian values of the given width (8: doubles; u2: unsigned
// 16 bits).
function typed(document, id, kind) {
  const bytes = blockBytes(document, id);
  const [Type, getter] = Views[kind];
  const width = Type.BYTES_PER_ELEMENT;
  if (littleEndian || width === 1) return new Type(bytes.buffer, bytes.byteOffset, bytes.length / width);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
  const out = new Type(bytes.length / width);
  for (let i = 0; i < out.length; ++i) out[i] = view[getter](i * width, true);
  return out;
}

// A sequence of narrow integers as it came: {codes, same, at, escapes}: the codes (null where all
// values are the same, which same then is), and the escaped values (doubles) with their indexes in
// order (null where there is none). The escaped values and the steps between their indexes are
// narrow integers in turn.
function narrow(document, form) {
  if (form.same !== undefined) return { codes: null, same: form.same, at: null, escapes: null };
  const codes = typed(document, form.id, form.width);
  if (!form.escapes) return { codes, same: 0, at: null, escapes: null };
  const escapes = expand(document, form.escapes);
  const steps = expand(document, form.at);
  const at = new Float64Array(steps.length);
  for (let k = 0, i = 0; k < steps.length; ++k) at[k] = i += steps[k];
  return { codes, same: 0, at, escapes };
}

// A sequence whole, as doubles.
function expand(document, form) {
  const { codes, same, at, escapes } = narrow(document, form);
  const values = codes === null ? new Float64Array(form.count).fill(same) : new Float64Array(codes);
  if (at !== null) for (let k = 0; k < at.length; ++k) values[at[k]] = escapes[k];
  return values;
}

// The codes of a sequence, an array of its one value where all are the same.
const codesOf = (sequence, n) => sequence.codes || new (sequence.same === (sequence.same << 24 >> 24) ? Int8Array : Float64Array)(n).fill(sequence.same);

// The indexes where any of the sequences has an escape, ascending, each once, and n after them.
function stops(sequences, n) {
  let all = [];
  for (const sequence of sequences) {
    if (sequence.at === null) continue;
    const merged = [];
    let a = 0, b = 0;
    const other = sequence.at;
    while (a < all.length || b < other.length) {
      const next = b >= other.length || (a < all.length && all[a] <= other[b]) ? all[a++] : other[b++];
      if (merged.length === 0 || merged[merged.length - 1] !== next) merged.push(next);
    }
    all = merged;
  }
  all.push(n);
  return all;
}

// The value of a sequence at i, its code or the escape there (next: {k}, its next escape).
function valueAt(sequence, codes, next, i) {
  if (sequence.at !== null && next.k < sequence.at.length && sequence.at[next.k] === i) return sequence.escapes[next.k++];
  return codes[i];
}

// Seconds as doubles: exact for every time the C++ side let go as steps; and whether they never go
// back (null: not known).
function times(document, form, n) {
  const out = new Float64Array(n);
  if (form.raw) {
    const bytes = blockBytes(document, form.raw);
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
    for (let i = 0; i < n; ++i) out[i] = view.getInt32(8 * i + 4, true) * 4294967296 + view.getUint32(8 * i, true);
    return { time: out, ordered: null };
  }
  // The steps to bars 1 on, in runs between the escapes.
  const steps = narrow(document, form.steps);
  const unit = form.unit;
  const start = form.start;
  if (n > 0) out[0] = start;
  if (steps.codes === null) {
    const step = steps.same * unit;
    for (let i = 1; i < n; ++i) out[i] = start + i * step;
    return { time: out, ordered: step >= 0 };
  }
  const codes = steps.codes;
  const next = { k: 0 };
  let t = start;
  let back = false;
  let i = 0;
  for (const stop of stops([steps], n - 1)) {
    for (; i < stop; ++i) {
      const step = codes[i];
      if (step < 0) back = true;
      out[i + 1] = t += step * unit;
    }
    if (i < n - 1) {
      const step = valueAt(steps, codes, next, i++);
      if (step < 0) back = true;
      out[i] = t += step * unit;
    }
  }
  return { time: out, ordered: !back };
}

// The counts of the four prices in one pass, as each open needs the close before it: in runs of bars
// read from the codes as they came, between the bars where the open's or the close's difference is
// escaped; an escaped high or low difference changes its bar alone, and goes in after.
function counts(document, form, n) {
  const o = new Int32Array(n), h = new Int32Array(n), l = new Int32Array(n), c = new Int32Array(n);
  const gaps = narrow(document, form.open), dh = narrow(document, form.high), dl = narrow(document, form.low),
    dc = narrow(document, form.close);
  const x = codesOf(dh, n), y = codesOf(dl, n), z = codesOf(dc, n);
  const g = gaps.codes, gap = gaps.same;
  const ng = { k: 0 }, nc = { k: 0 };
  let before = form.openStart;
  let i = 0;
  for (const stop of stops([gaps, dc], n)) {
    if (g === null) {
      for (; i < stop; ++i) {
        const open = before + gap;
        o[i] = open;
        h[i] = open + x[i];
        l[i] = open + y[i];
        c[i] = before = open + z[i];
      }
    } else {
      for (; i < stop; ++i) {
        const open = before + g[i];
        o[i] = open;
        h[i] = open + x[i];
        l[i] = open + y[i];
        c[i] = before = open + z[i];
      }
    }
    if (i < n) {
      const open = before + (g === null ? gap : valueAt(gaps, g, ng, i));
      o[i] = open;
      h[i] = open + x[i];
      l[i] = open + y[i];
      c[i] = before = open + valueAt(dc, z, nc, i);
      ++i;
    }
  }
  for (const [sequence, out] of [[dh, h], [dl, l]]) {
    if (sequence.at !== null) for (let k = 0; k < sequence.at.length; ++k) out[sequence.at[k]] = o[sequence.at[k]] + sequence.escapes[k];
  }
  return { open: o, high: h, low: l, close: c };
}

// Where the extremes of the blocks of 16 and of 256 bars are (BlockExtremes.h).
const extremes = (document, id) => ({ small: blockBytes(document, id), large: typed(document, id + "-large", "u2") });

const Powers = [1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8];

// Everything the chart shows: {n, time, timesOrdered, timeGrid, open, high, low, close (counts, or
// doubles), priceUnit, priceDecimals (null for doubles), extremes, pricesOrdered, series: [{name,
// colour, length, values, plotted, extremes, complete}]}.
export function decodeData(document, settings) {
  const n = settings.bars;
  const forms = settings.data;
  const { time, ordered } = times(document, forms.time, n);
  let prices;
  if (forms.prices.doubles) {
    prices = { open: typed(document, "chart-open", 8), high: typed(document, "chart-high", 8),
      low: typed(document, "chart-low", 8), close: typed(document, "chart-close", 8) };
  } else {
    prices = counts(document, forms.prices, n);
  }
  const decimals = forms.prices.doubles ? null : forms.prices.decimals;
  return {
    n,
    time,
    // Whether the times never go back; where they go up in whole units, the first and the unit.
    timesOrdered: ordered,
    timeGrid: forms.time.raw ? null : { start: forms.time.start, unit: forms.time.unit },
    ...prices,
    priceDecimals: decimals,
    priceUnit: decimals === null ? 1 : Powers[decimals],
    // Per block of 16 bars, where its lowest low (low four bits) and highest high are; and whether
    // every bar's low and high hold its open and close.
    extremes: extremes(document, forms.extremes),
    pricesOrdered: forms.ordered,
    series: settings.series.map((s, index) => ({
      name: s.name,
      colour: s.colour,
      length: forms.series[index].length,
      values: typed(document, forms.series[index].id, 8),
      plotted: forms.series[index].mask ? typed(document, forms.series[index].mask, 1) : null,
      // Where each block's least and greatest value are; whether every bar has a value.
      extremes: extremes(document, forms.series[index].extremes),
      complete: forms.series[index].complete,
    })),
  };
}
