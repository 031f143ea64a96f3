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
  8: [Float64Array, "getFloat64"] };

// A block as a typed array of little-endian values of the given width (8: doubles).
function typed(document, id, width) {
  const bytes = blockBytes(document, id);
  const [Type, getter] = Views[width];
  if (littleEndian || width === 1) return new Type(bytes.buffer, bytes.byteOffset, bytes.length / width);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
  const out = new Type(bytes.length / width);
  for (let i = 0; i < out.length; ++i) out[i] = view[getter](i * width, true);
  return out;
}

// A sequence of narrow integers as 32-bit ones (the conversion is the engine's own, quicker than a
// loop of the page's; the escaped values come with their indexes), or the one value all of them have.
function narrow(document, form) {
  if (form.same !== undefined) return { values: null, same: form.same };
  const codes = typed(document, form.id, form.width);
  const values = form.width === 4 ? codes : new Int32Array(codes);
  if (form.escapes) {
    const escapes = typed(document, form.escapes, 8);
    const at = typed(document, form.at, 4);
    for (let k = 0; k < at.length; ++k) values[at[k]] = escapes[k];
  }
  return { values, same: 0 };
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
  // The steps to bars 1 on.
  const { values, same } = narrow(document, form.steps);
  const unit = form.unit;
  let t = form.start;
  if (n > 0) out[0] = t;
  if (values === null) {
    for (let i = 1; i < n; ++i) out[i] = t += same * unit;
    return { time: out, ordered: same >= 0 };
  }
  let back = false;
  for (let i = 1; i < n; ++i) {
    const step = values[i - 1];
    if (step < 0) back = true;
    out[i] = t += step * unit;
  }
  return { time: out, ordered: !back };
}

// The counts of the four prices in one pass, as each open needs the close before it.
function counts(document, form, n) {
  const o = new Int32Array(n), h = new Int32Array(n), l = new Int32Array(n), c = new Int32Array(n);
  const gaps = narrow(document, form.open), dh = narrow(document, form.high), dl = narrow(document, form.low),
    dc = narrow(document, form.close);
  // A difference all of whose values are the same comes as an array of them: the loop stays one.
  const all = (d) => d.values || new Int32Array(n).fill(d.same);
  const g = all(gaps), x = all(dh), y = all(dl), z = all(dc);
  let before = form.openStart;
  for (let i = 0; i < n; ++i) {
    const open = before + g[i];
    o[i] = open;
    h[i] = open + x[i];
    l[i] = open + y[i];
    c[i] = before = open + z[i];
  }
  return { open: o, high: h, low: l, close: c };
}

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
    extremes: blockBytes(document, forms.extremes),
    pricesOrdered: forms.ordered,
    series: settings.series.map((s, index) => ({
      name: s.name,
      colour: s.colour,
      length: forms.series[index].length,
      values: typed(document, forms.series[index].id, 8),
      plotted: forms.series[index].mask ? typed(document, forms.series[index].mask, 1) : null,
      // Where each block's least and greatest value are; whether every bar has a value.
      extremes: blockBytes(document, forms.series[index].extremes),
      complete: forms.series[index].complete,
    })),
  };
}
