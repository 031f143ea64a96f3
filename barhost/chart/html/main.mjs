// barhost's interactive chart: the price bars over the plotted series on one time axis, zoomed and
// panned in the browser. The page holds everything: the settings (sizes, names, the SVG chart's
// layout and tick rules) as JSON and the data as base64 of little-endian doubles (or 32-bit counts
// of cents, or of another power of ten, where those give each price back exactly, and the high, low
// and close as 16-bit differences from the open, the open as one from the close before, where they
// fit) and times.
// Each frame draws the visible bars gathered per pixel column, reading summaries of blocks of bars
// where a column holds many, so that a million bars draw about as fast as a thousand; the legend
// names the exact bar under the pointer.
import { shortest, tickText } from "./number-text.mjs";
import { axisTimes, timeAxis } from "./time-axis.mjs";
import { fractionOf, valueScale } from "./value-axis.mjs";

{
  performance.mark("chart-script");
  const settings = JSON.parse(document.getElementById("chart-settings").textContent);
  const rules = settings.rules;
  const n = settings.bars;

  // ---- Data

  const littleEndian = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;

  function decodeBase64(text) {
    if (Uint8Array.fromBase64) {
      return Uint8Array.fromBase64(text);
    }
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) {
      bytes[i] = binary.charCodeAt(i);
    }
    return bytes;
  }

  // The bytes of a data block; the block leaves the page, so its text can be freed.
  function block(id) {
    const element = document.getElementById(id);
    const bytes = decodeBase64(element.textContent);
    element.remove();
    return bytes;
  }

  function doubles(id) {
    const bytes = block(id);
    if (littleEndian) {
      return new Float64Array(bytes.buffer, bytes.byteOffset, bytes.length / 8);
    }
    const view = new DataView(bytes.buffer);
    const out = new Float64Array(bytes.length / 8);
    for (let i = 0; i < out.length; ++i) {
      out[i] = view.getFloat64(8 * i, true);
    }
    return out;
  }

  function counts(id) {
    const bytes = block(id);
    if (littleEndian) return new Int32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
    const view = new DataView(bytes.buffer);
    const out = new Int32Array(bytes.length / 4);
    for (let i = 0; i < out.length; ++i) out[i] = view.getInt32(4 * i, true);
    return out;
  }

  // Seconds as doubles: exact for every time within some 285 million years of 1970. Sent as 32-bit
  // steps from settings.timeStart where they fit, else as 64-bit times.
  function times(id) {
    const out = new Float64Array(n);
    if (settings.timeStart !== null) {
      const steps = counts(id);
      let t = settings.timeStart;
      for (let i = 0; i < n; ++i) out[i] = t += steps[i];
      return out;
    }
    const bytes = block(id);
    const view = new DataView(bytes.buffer);
    for (let i = 0; i < n; ++i) {
      out[i] = view.getInt32(8 * i + 4, true) * 4294967296 + view.getUint32(8 * i, true);
    }
    return out;
  }

  // Prices sent as counts of 10^-priceDecimals where that gives each back exactly (one division,
  // rounded as the C++ side checked it), else as doubles. The counts stay counts: columns and ranges
  // are found on them (their order is the prices'), and only what is drawn or shown is divided.
  const priceUnit = settings.priceDecimals === null ? 1 : [1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8][settings.priceDecimals];
  const prices = (id) => (settings.priceDecimals === null ? doubles(id) : counts(id));
  function shorts(id) {
    const bytes = block(id);
    if (littleEndian) return new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length / 2);
    const view = new DataView(bytes.buffer);
    const out = new Int16Array(bytes.length / 2);
    for (let i = 0; i < out.length; ++i) out[i] = view.getInt16(2 * i, true);
    return out;
  }

  // High, low and close as 16-bit differences from the open, where they fit.
  function offsets(id, from) {
    if (!settings.priceOffsets) return prices(id);
    const d = shorts(id);
    const out = new Int32Array(n);
    for (let i = 0; i < n; ++i) out[i] = from[i] + d[i];
    return out;
  }

  // And the opens as 16-bit gaps from the close before, where those fit too: one pass, as each open
  // needs the close before it.
  function gappedPrices() {
    const gaps = shorts("chart-open"), dh = shorts("chart-high"), dl = shorts("chart-low"), dc = shorts("chart-close");
    const o = new Int32Array(n), h = new Int32Array(n), l = new Int32Array(n), c = new Int32Array(n);
    let before = settings.openStart;
    for (let i = 0; i < n; ++i) {
      const bo = before + gaps[i];
      o[i] = bo;
      h[i] = bo + dh[i];
      l[i] = bo + dl[i];
      c[i] = before = bo + dc[i];
    }
    return [o, h, l, c];
  }

  const time = times("chart-time");
  let open, high, low, close;
  if (settings.openStart !== null) {
    [open, high, low, close] = gappedPrices();
  } else {
    open = prices("chart-open");
    high = offsets("chart-high", open);
    low = offsets("chart-low", open);
    close = offsets("chart-close", open);
  }
  const series = settings.series.map((s, index) => ({
    name: s.name,
    colour: s.colour,
    length: s.length,
    values: doubles("chart-series-" + index),
    plotted: s.masked ? block("chart-series-" + index + "-plotted") : null,
  }));

  performance.mark("chart-decoded");

  const Day = 86400;
  const dayOf = (t) => Math.floor(t / Day);
  // Daily data, even a single bar: every bar falls on midnight. Seconds: whether any bar has them.
  // (Loops go into functions, which the engine compiles sooner than code run once.)
  const { daily, anySeconds } = (() => {
    let midnights = settings.hasTime;
    let seconds = false;
    for (let i = 0; i < n && (midnights || !seconds); ++i) {
      const second = time[i] - dayOf(time[i]) * Day;
      midnights = midnights && second === 0;
      seconds = seconds || second % 60 !== 0;
    }
    return { daily: midnights, anySeconds: seconds };
  })();

  const Months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
  const two = (v) => (v < 10 ? "0" : "") + v;
  function civil(t) {
    const date = new Date(dayOf(t) * Day * 1000);
    return { year: date.getUTCFullYear(), month: date.getUTCMonth(), day: date.getUTCDate() };
  }
  const isoDate = (d) => d.year + "-" + two(d.month + 1) + "-" + two(d.day);
  function clockText(t, seconds) {
    const s = t - dayOf(t) * Day;
    return two(Math.floor(s / 3600)) + ":" + two(Math.floor((s % 3600) / 60)) + (seconds ? ":" + two(s % 60) : "");
  }
  const tickTimes = settings.hasTime ? axisTimes(time) : null;


  // ---- The page

  const root = document.getElementById("chart");
  const plot = document.getElementById("chart-plot");
  const canvas = document.getElementById("chart-canvas");
  const overlay = document.getElementById("chart-overlay");
  const legend = document.getElementById("chart-legend");
  const context = canvas.getContext("2d", { alpha: false });
  const overlayContext = overlay.getContext("2d");
  const font = rules.labelFontSize + "px \"DejaVu Sans\", Arial, Helvetica, sans-serif";
  const widths = new Map();
  function textWidth(text) {
    let w = widths.get(text);
    if (w === undefined) {
      context.font = font;
      w = context.measureText(text).width;
      if (widths.size > 5000) widths.clear();
      widths.set(text, w);
    }
    return w;
  }

  const colours = {};
  function readColours() {
    const style = getComputedStyle(document.documentElement);
    for (const name of ["page", "ink", "muted", "border", "zero", "grid", "day", "wick", "up", "down", "select", "cross"]) {
      colours[name] = style.getPropertyValue("--" + name).trim();
    }
    series.forEach((s, index) => {
      s.colour = style.getPropertyValue("--series-" + (index % 4)).trim() || settings.series[index].colour;
    });
  }

  const MarginRight = 40;
  const MarginTop = 8;
  const MarginBottom = 66;
  const minSpan = Math.min(n, 4);
  let view = { first: 0, end: n };  // the bars on show, in fractions of bars
  let layout = null;                // the frames of the last drawing
  let marginLeft = 80;
  let pointer = null;               // {x, y} over the plot, or null
  let selecting = null;             // {from, to} in pixels while a range is dragged out
  const frames = [];                // the time each drawing took, in milliseconds

  function clampView(first, end) {
    let span = Math.min(n, Math.max(minSpan, end - first));
    first = Math.min(Math.max(0, first), n - span);
    return { first, end: first + span };
  }

  // ---- Bars per pixel column

  // Summaries of blocks of BlockBars bars, so that a column of many bars reads a few blocks and the
  // bars at its two ends only: per block whether all its bars have prices and values ("clean"), its
  // highest high, lowest low and the extremes of all its prices, and per series the lowest and
  // highest value with their bars (a clean block's first open and last close are its end bars').
  const BlockBars = 16;
  const blockCount = Math.floor(n / BlockBars);
  const blocks = {
    clean: new Uint8Array(blockCount), high: new Float64Array(blockCount), low: new Float64Array(blockCount),
    lowest: new Float64Array(blockCount), highest: new Float64Array(blockCount),
    series: series.map(() => ({ min: new Float64Array(blockCount), max: new Float64Array(blockCount),
      minBar: new Int32Array(blockCount), maxBar: new Int32Array(blockCount) })),
  };
  const hasPrices = (i) => Number.isFinite(open[i]) && Number.isFinite(high[i]) && Number.isFinite(low[i]) &&
    Number.isFinite(close[i]);
  const hasValue = (s, i) => i < s.length && (!s.plotted || s.plotted[i] !== 0) && Number.isFinite(s.values[i]);
  (function summarise() {
    for (let j = 0; j < blockCount; ++j) {
      const a = j * BlockBars;
      let clean = true;
      let h = -Infinity, l = Infinity, lowest = Infinity, highest = -Infinity;
      for (let i = a; i < a + BlockBars; ++i) {
        const bo = open[i], bh = high[i], bl = low[i], bc = close[i];
        clean = clean && Number.isFinite(bo) && Number.isFinite(bh) && Number.isFinite(bl) && Number.isFinite(bc);
        if (bh > h) h = bh;
        if (bl < l) l = bl;
        const least = bl < bo ? (bl < bc ? bl : bc) : (bo < bc ? bo : bc);
        const most = bh > bo ? (bh > bc ? bh : bc) : (bo > bc ? bo : bc);
        if (least < lowest) lowest = least;
        if (most > highest) highest = most;
      }
      blocks.clean[j] = clean ? 1 : 0;
      blocks.high[j] = h;
      blocks.low[j] = l;
      blocks.lowest[j] = lowest;
      blocks.highest[j] = highest;
    }
    series.forEach((s, k) => {
      const summary = blocks.series[k];
      const values = s.values;
      for (let j = 0; j < blockCount; ++j) {
        const a = j * BlockBars;
        let clean = blocks.clean[j] === 1 && a + BlockBars <= s.length;
        let min = a, max = a;
        for (let i = a; i < a + BlockBars && clean; ++i) {
          clean = (!s.plotted || s.plotted[i] !== 0) && Number.isFinite(values[i]);
          if (values[i] < values[min]) min = i;
          if (values[i] > values[max]) max = i;
        }
        if (!clean) blocks.clean[j] = 0;
        summary.min[j] = values[min];
        summary.max[j] = values[max];
        summary.minBar[j] = min;
        summary.maxBar[j] = max;
      }
    });
  })();

  // The lowest and highest price and series value of the bars [first, end), from the blocks inside
  // the range and the bars at its ends.
  // (summaries = false reads every bar: the page's tests compare the two.)
  function rangesOf(first, end, summaries = true) {
    let priceLow = Infinity, priceHigh = -Infinity, lineLow = Infinity, lineHigh = -Infinity;
    const bar = (i) => {
      if (hasPrices(i)) {
        priceLow = Math.min(priceLow, low[i], open[i], close[i]);
        priceHigh = Math.max(priceHigh, high[i], open[i], close[i]);
      }
      for (const s of series) {
        if (hasValue(s, i)) {
          lineLow = Math.min(lineLow, s.values[i]);
          lineHigh = Math.max(lineHigh, s.values[i]);
        }
      }
    };
    let i = first;
    while (i < end && (i % BlockBars !== 0 || i + BlockBars > end)) bar(i++);
    for (; i + BlockBars <= end; i += BlockBars) {
      const j = i / BlockBars;
      if (!summaries || !blocks.clean[j]) {
        for (let e = i; e < i + BlockBars; ++e) bar(e);
        continue;
      }
      if (blocks.lowest[j] < priceLow) priceLow = blocks.lowest[j];
      if (blocks.highest[j] > priceHigh) priceHigh = blocks.highest[j];
      for (const summary of blocks.series) {
        if (summary.min[j] < lineLow) lineLow = summary.min[j];
        if (summary.max[j] > lineHigh) lineHigh = summary.max[j];
      }
    }
    while (i < end) bar(i++);
    return { priceLow: priceLow / priceUnit, priceHigh: priceHigh / priceUnit, lineLow, lineHigh };
  }

  // A series line as it is gathered: per column, the first, lowest, highest and last value of the run
  // that starts the column, and past the first gap in the column the rest of it as one more run, as
  // no finer gap can show within one pixel; a run after a gap starts a new piece of the line.
  class Line {
    constructor(s) {
      this.s = s;
      this.points = [];  // {x, v, starts}
      this.x = 0;        // of the column being gathered
      this.broken = true;  // the bar before had no value
      this.gapInColumn = false;
      // The run being gathered, as numbers: no object for each value.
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
    // The values of a clean block, as value() would take them one by one: the first starts or
    // continues the run, and as the block has no gap the rest only moves its extremes and its end.
    block(j, k) {
      const summary = blocks.series[k];
      const a = j * BlockBars;
      const b = a + BlockBars - 1;
      const values = this.s.values;
      this.value(a, values[a]);
      if (summary.min[j] < this.minV) {
        this.minV = summary.min[j];
        this.minBar = summary.minBar[j];
      }
      if (summary.max[j] > this.maxV) {
        this.maxV = summary.max[j];
        this.maxBar = summary.maxBar[j];
      }
      this.lastBar = b;
      this.lastV = values[b];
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

  // Per pixel column of the plot (per bar where bars are wider than pixels), the first open,
  // highest high, lowest low and last close of the bars [first, end) in it, and the series lines.
  function gather(first, end, width, summaries = true) {
    const pixelsPerBar = width / (view.end - view.first);
    const dense = pixelsPerBar < 1;
    const columns = { dense, pixelsPerBar, x: [], o: [], h: [], l: [], c: [] };
    const lines = series.map((s) => new Line(s));
    let o = 0, h = 0, l = 0, c = 0, valid = false;
    const bar = (i) => {
      const bo = open[i], bh = high[i], bl = low[i], bc = close[i];
      if (Number.isFinite(bo) && Number.isFinite(bh) && Number.isFinite(bl) && Number.isFinite(bc)) {
        if (!valid) {
          valid = true;
          o = bo;
          h = bh;
          l = bl;
        } else {
          if (bh > h) h = bh;
          if (bl < l) l = bl;
        }
        c = bc;
      }
      for (let k = 0; k < lines.length; ++k) {
        const line = lines[k];
        if (hasValue(line.s, i)) line.value(i, line.s.values[i]); else line.gap();
      }
    };
    const block = (j) => {
      const a = j * BlockBars;
      if (!valid) {
        valid = true;
        o = open[a];
        h = blocks.high[j];
        l = blocks.low[j];
      } else {
        if (blocks.high[j] > h) h = blocks.high[j];
        if (blocks.low[j] < l) l = blocks.low[j];
      }
      c = close[a + BlockBars - 1];
      lines.forEach((line, k) => line.block(j, k));
    };
    const column = (x) => {
      if (valid) {
        columns.x.push(x);
        columns.o.push(o / priceUnit);
        columns.h.push(h / priceUnit);
        columns.l.push(l / priceUnit);
        columns.c.push(c / priceUnit);
      }
      valid = false;
      for (const line of lines) line.endColumn();
    };
    if (!dense) {
      for (let i = first; i < end; ++i) {
        for (const line of lines) line.x = (i + 0.5 - view.first) * pixelsPerBar;
        bar(i);
        column((i + 0.5 - view.first) * pixelsPerBar);
      }
    } else {
      // Column k holds the bars whose middles fall in its pixel.
      const startOf = (k) => Math.min(end, Math.max(first, Math.ceil(k / pixelsPerBar + view.first - 0.5)));
      const count = Math.ceil(width);
      for (let k = 0, a = startOf(0); k < count && a < end; ++k) {
        const b = k + 1 === count ? end : startOf(k + 1);
        for (const line of lines) line.x = k + 0.5;
        let i = a;
        while (i < b && (i % BlockBars !== 0 || i + BlockBars > b)) bar(i++);
        while (i + BlockBars <= b && i % BlockBars === 0) {
          const j = i / BlockBars;
          if (summaries && blocks.clean[j]) block(j); else for (let e = i + BlockBars; i < e;) bar(i++);
          i = j * BlockBars + BlockBars;
        }
        while (i < b) bar(i++);
        column(k + 0.5);
        a = b;
      }
    }
    return {
      columns,
      lines: lines.map((line) => ({ points: line.points, colour: line.s.colour })),
    };
  }

  function leftMarginFor(widest) {
    return rules.axisNameBaseline + rules.descent * rules.axisNameFontSize + rules.labelGap + widest + rules.labelGap;
  }

  function draw() {
    const started = performance.now();
    const cssWidth = plot.clientWidth;
    const cssHeight = plot.clientHeight;
    const ratio = window.devicePixelRatio || 1;
    for (const c of [canvas, overlay]) {
      if (c.width !== Math.round(cssWidth * ratio) || c.height !== Math.round(cssHeight * ratio)) {
        c.width = Math.round(cssWidth * ratio);
        c.height = Math.round(cssHeight * ratio);
      }
    }
    const g = context;
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.fillStyle = colours.page;
    g.fillRect(0, 0, cssWidth, cssHeight);
    g.font = font;
    const plotHeight = cssHeight - MarginTop - MarginBottom;
    const hasSeriesPane = series.length > 0;
    const seriesHeight = hasSeriesPane ? Math.min(rules.seriesPaneHeight, Math.round(plotHeight * 0.35)) : 0;
    const pricesHeight = hasSeriesPane ? plotHeight - rules.paneGap - seriesHeight : plotHeight;
    if (n === 0) {
      layout = null;
      message(g, { left: 0, top: 0, width: cssWidth, height: cssHeight }, "No data: the input has no bars");
      return;
    }
    const first = Math.max(0, Math.floor(view.first));
    const end = Math.min(n, Math.ceil(view.end));

    // The scales first: the left margin holds their labels, and the columns fill what is left.
    const ranges = rangesOf(first, end);
    const priceScale = ranges.priceLow <= ranges.priceHigh
      ? valueScale(ranges.priceLow, ranges.priceHigh, pricesHeight, rules) : null;
    const seriesScale = hasSeriesPane && ranges.lineLow <= ranges.lineHigh
      ? valueScale(ranges.lineLow, ranges.lineHigh, seriesHeight, rules) : null;
    let widest = 0;
    for (const scale of [priceScale, seriesScale]) {
      if (scale) for (const tick of scale.ticks) widest = Math.max(widest, textWidth(tickText(tick, scale.step)));
    }
    marginLeft = Math.max(80, Math.ceil(leftMarginFor(widest)));
    const gathered = gather(first, end, Math.max(1, cssWidth - marginLeft - MarginRight));
    const width = Math.max(1, cssWidth - marginLeft - MarginRight);
    const prices = { left: marginLeft, top: MarginTop, width, height: pricesHeight };
    const values = { left: marginLeft, top: MarginTop + pricesHeight + rules.paneGap, width, height: seriesHeight };
    const bottom = hasSeriesPane ? values : prices;
    const pixelsPerBar = width / (view.end - view.first);
    const xOfBar = (bar) => marginLeft + (bar + 0.5 - view.first) * pixelsPerBar;
    layout = { prices, values, bottom, pixelsPerBar, width, cssWidth, cssHeight };

    // The time axis: grid and day lines through both panes, labels under the bottom one; ticks on
    // the bars whose middles are on show.
    const shownFirst = Math.max(0, Math.ceil(view.first - 0.5));
    const shownEnd = Math.min(n, Math.floor(view.end - 0.5) + 1);
    const axis = timeAxis(tickTimes, n, settings.clock, shownFirst, shownEnd, pixelsPerBar, rules);
    layout.axis = axis;
    layout.axisInput = { first: shownFirst, end: shownEnd, pixelsPerBar };
    g.save();
    g.beginPath();
    g.rect(marginLeft, 0, width, cssHeight);
    g.clip();
    const verticalAt = (x) => {
      for (const frame of hasSeriesPane ? [prices, values] : [prices]) {
        g.moveTo(x, frame.top);
        g.lineTo(x, frame.top + frame.height);
      }
    };
    g.lineWidth = 1;
    g.beginPath();
    for (const tick of axis.ticks) verticalAt(Math.round(xOfBar(tick.bar)) + 0.5);
    g.strokeStyle = colours.grid;
    g.stroke();
    if (axis.days.length) {
      g.beginPath();
      for (const bar of axis.days) verticalAt(Math.round(xOfBar(bar) - pixelsPerBar / 2) + 0.5);
      g.setLineDash([4, 3]);
      g.strokeStyle = colours.day;
      g.stroke();
      g.setLineDash([]);
    }
    g.restore();
    g.fillStyle = colours.ink;
    g.textAlign = "center";
    const centre = (x, text) => {
      const half = textWidth(text) / 2;
      return Math.min(Math.max(x, rules.labelGap + half), Math.max(rules.labelGap + half, cssWidth - rules.labelGap - half));
    };
    const axisBottom = bottom.top + bottom.height;
    for (const tick of axis.ticks) {
      const x = xOfBar(tick.bar);
      if (x < marginLeft - 0.5 || x > marginLeft + width + 0.5) continue;
      g.fillStyle = colours.ink;
      g.fillText(tick.label, centre(x, tick.label), axisBottom + rules.timeLabelDrop);
      if (tick.sub) {
        g.fillStyle = colours.muted;
        g.fillText(tick.sub, centre(x, tick.sub), axisBottom + rules.timeSubLabelDrop);
      }
    }
    g.fillStyle = colours.muted;
    g.font = "italic " + font;
    g.fillText(axis.title, bottom.left + bottom.width / 2, axisBottom + rules.timeTitleDrop);
    g.font = font;

    if (priceScale) {
      valueAxis(g, prices, priceScale, "price");
      candles(g, prices, priceScale, gathered.columns);
    } else {
      message(g, prices, "No valid prices");
    }
    border(g, prices);
    if (hasSeriesPane) {
      if (seriesScale) {
        valueAxis(g, values, seriesScale, series.length === 1 ? series[0].name : "value");
        for (const line of gathered.lines) seriesLine(g, values, seriesScale, line);
      } else {
        message(g, values, "No plotted values");
      }
      seriesNames(g, values);
      border(g, values);
    }
    layout.priceScale = priceScale;
    layout.seriesScale = seriesScale;
    root.dataset.first = String(view.first);
    root.dataset.end = String(view.end);
    root.dataset.timeLabels = axis.ticks.map((t) => t.label).join("|");
    root.dataset.timeTitle = axis.title;
    root.dataset.dayStarts = axis.days.join("|");
    drawOverlay();
    const took = performance.now() - started;
    frames.push(took);
    performance.measure("chart-frame", { start: started, duration: took });
  }

  const yOf = (frame, scale, v) => frame.top + frame.height - fractionOf(scale, v) * frame.height;

  function message(g, frame, text) {
    g.fillStyle = colours.muted;
    g.textAlign = "center";
    g.font = "14px \"DejaVu Sans\", Arial, Helvetica, sans-serif";
    g.fillText(text, frame.left + frame.width / 2, frame.top + frame.height / 2);
    g.font = font;
  }

  function border(g, frame) {
    g.strokeStyle = colours.border;
    g.lineWidth = 1;
    g.strokeRect(Math.round(frame.left) + 0.5, Math.round(frame.top) + 0.5, Math.round(frame.width), Math.round(frame.height));
  }

  function valueAxis(g, frame, scale, name) {
    g.beginPath();
    g.fillStyle = colours.ink;
    g.textAlign = "right";
    for (const tick of scale.ticks) {
      const y = yOf(frame, scale, tick);
      g.moveTo(frame.left, Math.round(y) + 0.5);
      g.lineTo(frame.left + frame.width, Math.round(y) + 0.5);
      g.fillText(tickText(tick, scale.step), frame.left - rules.labelGap, y + 4);
    }
    g.strokeStyle = colours.grid;
    g.lineWidth = 1;
    g.stroke();
    if (scale.low < 0 && scale.high > 0) {
      const y = Math.round(yOf(frame, scale, 0)) + 0.5;
      g.beginPath();
      g.moveTo(frame.left, y);
      g.lineTo(frame.left + frame.width, y);
      g.strokeStyle = colours.zero;
      g.stroke();
    }
    g.save();
    g.translate(rules.axisNameBaseline, frame.top + frame.height / 2);
    g.rotate(-Math.PI / 2);
    g.textAlign = "center";
    g.font = rules.axisNameFontSize + "px \"DejaVu Sans\", Arial, Helvetica, sans-serif";
    g.fillText(fitText(g, name, frame.height), 0, 0);
    g.restore();
  }

  function fitText(g, text, room) {
    if (g.measureText(text).width <= room) return text;
    const characters = Array.from(text);
    while (characters.length > 1 && g.measureText(characters.join("") + "\u2026").width > room) characters.pop();
    return characters.join("") + "\u2026";
  }

  function candles(g, frame, scale, columns) {
    const step = columns.dense ? 1 : columns.pixelsPerBar;
    const bodyWidth = step < 3 ? step : Math.min(step * 0.7, 40);
    const wickWidth = step < 2 ? step : 1;
    g.save();
    g.beginPath();
    g.rect(frame.left, frame.top, frame.width, frame.height);
    g.clip();
    g.beginPath();
    for (let k = 0; k < columns.x.length; ++k) {
      const x = frame.left + columns.x[k];
      g.moveTo(x, yOf(frame, scale, columns.h[k]));
      g.lineTo(x, yOf(frame, scale, columns.l[k]));
    }
    g.strokeStyle = colours.wick;
    g.lineWidth = wickWidth;
    g.stroke();
    for (const up of [true, false]) {
      g.beginPath();
      for (let k = 0; k < columns.x.length; ++k) {
        const o = columns.o[k], c = columns.c[k];
        if ((c >= o) !== up) continue;
        let top = yOf(frame, scale, Math.max(o, c));
        let height = yOf(frame, scale, Math.min(o, c)) - top;
        if (height < 1) {
          top -= (1 - height) / 2;
          height = 1;
        }
        g.rect(frame.left + columns.x[k] - bodyWidth / 2, top, bodyWidth, height);
      }
      g.fillStyle = up ? colours.up : colours.down;
      g.fill();
    }
    g.restore();
  }

  function seriesLine(g, frame, scale, line) {
    const points = line.points;
    const alone = (k) => points[k].starts && (k + 1 === points.length || points[k + 1].starts);
    g.save();
    g.beginPath();
    g.rect(frame.left, frame.top, frame.width, frame.height);
    g.clip();
    g.beginPath();
    for (let k = 0; k < points.length; ++k) {
      if (alone(k)) continue;
      const x = frame.left + points[k].x;
      const y = yOf(frame, scale, points[k].v);
      if (points[k].starts) g.moveTo(x, y); else g.lineTo(x, y);
    }
    g.strokeStyle = line.colour;
    g.lineWidth = 1.3;
    g.lineJoin = "round";
    g.lineCap = "round";
    g.stroke();
    g.beginPath();
    for (let k = 0; k < points.length; ++k) {
      if (!alone(k)) continue;
      const x = frame.left + points[k].x;
      const y = yOf(frame, scale, points[k].v);
      g.moveTo(x + rules.markerRadius, y);
      g.arc(x, y, rules.markerRadius, 0, 2 * Math.PI);
    }
    g.fillStyle = line.colour;
    g.fill();
    g.restore();
  }

  function seriesNames(g, frame) {
    let x = frame.left + 2;
    const y = frame.top - 6;
    g.textAlign = "left";
    for (const s of series) {
      const room = frame.left + frame.width - x - 20;
      if (room < textWidth("M\u2026")) break;
      const name = fitText(g, s.name, room);
      g.beginPath();
      g.moveTo(x, y - 4);
      g.lineTo(x + 16, y - 4);
      g.strokeStyle = s.colour;
      g.lineWidth = 2;
      g.stroke();
      g.fillStyle = colours.ink;
      g.fillText(name, x + 20, y);
      x += 20 + textWidth(name) + 14;
    }
  }

  // ---- Crosshair and legend

  function barAt(x) {
    if (!layout) return -1;
    const bar = Math.floor(view.first + (x - layout.prices.left) / layout.pixelsPerBar);
    return Math.min(Math.max(bar, Math.max(0, Math.floor(view.first))), Math.min(n, Math.ceil(view.end)) - 1);
  }

  function timeText(t) {
    const date = isoDate(civil(t));
    return daily ? date : date + " " + clockText(t, anySeconds);
  }

  function showLegend(bar) {
    if (bar < 0) {
      legend.textContent = "";
      return;
    }
    const fields = [];
    fields.push(["time", settings.hasTime ? "" : "bar", settings.hasTime ? timeText(time[bar]) : String(bar)]);
    fields.push(["open", "O", shortest(open[bar] / priceUnit)]);
    fields.push(["high", "H", shortest(high[bar] / priceUnit)]);
    fields.push(["low", "L", shortest(low[bar] / priceUnit)]);
    fields.push(["close", "C", shortest(close[bar] / priceUnit)]);
    series.forEach((s, index) => {
      const has = bar < s.length && (!s.plotted || s.plotted[bar] !== 0);
      fields.push(["series-" + index, s.name, has ? shortest(s.values[bar]) : ""]);
    });
    legend.replaceChildren(...fields.map(([field, name, value]) => {
      const span = document.createElement("span");
      span.dataset.field = field;
      if (name) {
        const b = document.createElement("b");
        b.textContent = name;
        span.append(b);
      }
      const v = document.createElement("output");
      v.textContent = value;
      span.append(v);
      return span;
    }));
    legend.dataset.bar = String(bar);
  }

  function drawOverlay() {
    const g = overlayContext;
    const ratio = window.devicePixelRatio || 1;
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.clearRect(0, 0, overlay.width, overlay.height);
    if (!layout) return;
    const { prices, values, bottom } = layout;
    const top = prices.top;
    const floor = bottom.top + bottom.height;
    if (selecting) {
      g.fillStyle = colours.select;
      const left = Math.max(prices.left, Math.min(selecting.from, selecting.to));
      const right = Math.min(prices.left + prices.width, Math.max(selecting.from, selecting.to));
      g.fillRect(left, top, Math.max(0, right - left), floor - top);
    }
    const inside = pointer && pointer.x >= prices.left && pointer.x <= prices.left + prices.width &&
      pointer.y >= top && pointer.y <= floor;
    if (!inside) {
      showLegend(n - 1);
      return;
    }
    const bar = barAt(pointer.x);
    showLegend(bar);
    const x = layout.pixelsPerBar >= 1 ? Math.round(prices.left + (bar + 0.5 - view.first) * layout.pixelsPerBar) + 0.5
      : Math.round(pointer.x) + 0.5;
    g.beginPath();
    g.moveTo(x, top);
    g.lineTo(x, floor);
    const y = Math.round(pointer.y) + 0.5;
    g.moveTo(prices.left, y);
    g.lineTo(prices.left + prices.width, y);
    g.strokeStyle = colours.cross;
    g.lineWidth = 1;
    g.setLineDash([3, 3]);
    g.stroke();
    g.setLineDash([]);
    // The value at the pointer's height, at the left of its pane.
    const pane = pointer.y <= prices.top + prices.height ? [prices, layout.priceScale]
      : pointer.y >= values.top ? [values, layout.seriesScale] : null;
    if (pane && pane[1]) {
      const [frame, scale] = pane;
      const v = scale.low + ((frame.top + frame.height - pointer.y) / frame.height) * (scale.high - scale.low);
      const text = tickText(v, scale.step / 10);
      g.font = font;
      const w = textWidth(text) + 8;
      g.fillStyle = colours.ink;
      g.fillRect(frame.left - w, y - 9, w, 18);
      g.fillStyle = colours.page;
      g.textAlign = "right";
      g.fillText(text, frame.left - 4, y + 4);
    }
  }

  // ---- Interaction

  // Drawing at the next frame at most once, however many events ask for it.
  function nextFrame(paint) {
    let pending = false;
    return () => {
      if (pending) return;
      pending = true;
      requestAnimationFrame(() => {
        pending = false;
        paint();
      });
    };
  }
  const redraw = nextFrame(() => draw());
  const redrawOverlay = nextFrame(() => drawOverlay());

  function setView(first, end) {
    const next = clampView(first, end);
    if (next.first !== view.first || next.end !== view.end) {
      view = next;
      redraw();
    }
  }

  // Zooms by factor (below 1: in) keeping the bar under x where it is.
  function zoomAt(x, factor) {
    if (!layout) return;
    const span = view.end - view.first;
    const fraction = Math.min(1, Math.max(0, (x - layout.prices.left) / layout.width));
    const anchor = view.first + fraction * span;
    const next = Math.min(n, Math.max(minSpan, span * factor));
    setView(anchor - fraction * next, anchor - fraction * next + next);
  }

  function panBy(pixels) {
    if (!layout) return;
    const bars = pixels / layout.pixelsPerBar;
    setView(view.first - bars, view.end - bars);
  }

  const reset = () => setView(0, n);
  const localPoint = (event) => {
    const box = overlay.getBoundingClientRect();
    return { x: event.clientX - box.left, y: event.clientY - box.top };
  };

  overlay.addEventListener("wheel", (event) => {
    event.preventDefault();
    const unit = event.deltaMode === 1 ? 16 : event.deltaMode === 2 ? 400 : 1;
    const dy = event.deltaY * unit;
    const dx = event.deltaX * unit;
    if (Math.abs(dx) > Math.abs(dy) && !event.ctrlKey) {
      panBy(-dx);
      return;
    }
    // A pinch on a touchpad arrives as a wheel with the control key.
    zoomAt(localPoint(event).x, Math.exp(dy * (event.ctrlKey ? 0.01 : 0.0015)));
  }, { passive: false });

  const touches = new Map();
  let drag = null;
  overlay.addEventListener("pointerdown", (event) => {
    overlay.setPointerCapture(event.pointerId);
    const p = localPoint(event);
    touches.set(event.pointerId, p);
    root.focus({ preventScroll: true });
    if (touches.size === 2) {
      const [a, b] = [...touches.values()];
      drag = { pinch: Math.abs(a.x - b.x), view: { ...view }, centre: (a.x + b.x) / 2 };
      selecting = null;
      return;
    }
    const onAxis = layout && p.y > layout.bottom.top + layout.bottom.height;
    if (event.shiftKey || onAxis) {
      selecting = { from: p.x, to: p.x };
      drag = { select: true };
    } else {
      drag = { x: p.x, view: { ...view } };
    }
  });
  overlay.addEventListener("pointermove", (event) => {
    const p = localPoint(event);
    pointer = p;
    if (touches.has(event.pointerId)) touches.set(event.pointerId, p);
    if (drag && drag.pinch !== undefined && touches.size === 2) {
      const [a, b] = [...touches.values()];
      const distance = Math.max(1, Math.abs(a.x - b.x));
      view = drag.view;
      zoomAt(drag.centre, drag.pinch / distance);
    } else if (drag && drag.select) {
      selecting.to = p.x;
    } else if (drag && layout) {
      const bars = (p.x - drag.x) / layout.pixelsPerBar;
      setView(drag.view.first - bars, drag.view.end - bars);
    }
    redrawOverlay();
  });
  const endDrag = (event) => {
    touches.delete(event.pointerId);
    if (drag && drag.select && layout && Math.abs(selecting.to - selecting.from) >= 3) {
      const at = (x) => view.first + ((x - layout.prices.left) / layout.width) * (view.end - view.first);
      const a = at(Math.min(selecting.from, selecting.to));
      const b = at(Math.max(selecting.from, selecting.to));
      setView(a, Math.max(b, a + minSpan));
    }
    selecting = null;
    drag = null;
    redrawOverlay();
  };
  overlay.addEventListener("pointerup", endDrag);
  overlay.addEventListener("pointercancel", endDrag);
  overlay.addEventListener("pointerleave", () => {
    pointer = null;
    redrawOverlay();
  });
  overlay.addEventListener("dblclick", reset);
  root.addEventListener("keydown", (event) => {
    if (!layout) return;
    const span = view.end - view.first;
    const centre = layout.prices.left + layout.width / 2;
    const actions = {
      ArrowLeft: () => setView(view.first - span / 8, view.end - span / 8),
      ArrowRight: () => setView(view.first + span / 8, view.end + span / 8),
      ArrowUp: () => zoomAt(centre, 0.8),
      "+": () => zoomAt(centre, 0.8),
      "=": () => zoomAt(centre, 0.8),
      ArrowDown: () => zoomAt(centre, 1.25),
      "-": () => zoomAt(centre, 1.25),
      Home: reset,
    };
    const action = actions[event.key];
    if (action) {
      event.preventDefault();
      action();
    }
  });

  readColours();
  matchMedia("(prefers-color-scheme: dark)").addEventListener("change", () => {
    readColours();
    redraw();
  });
  // Its first report is of the size just drawn.
  new ResizeObserver(() => {
    if (!layout || layout.cssWidth !== plot.clientWidth || layout.cssHeight !== plot.clientHeight) redraw();
  }).observe(plot);
  // A link may name the bars to show: page.html#bars=FIRST-END.
  const linked = /^#bars=(\d+(?:\.\d+)?)-(\d+(?:\.\d+)?)$/.exec(location.hash);
  if (linked) view = clampView(Number(linked[1]), Number(linked[2]));
  draw();
  performance.mark("chart-drawn");
  // The first frames of a zoom would otherwise run the gathering code before the engine has
  // compiled it: it runs once, drawing nothing, while the page is idle.
  (window.requestIdleCallback || setTimeout)(() => {
    if (n > 0 && layout) gather(Math.floor(n / 4), Math.ceil(n / 2), layout.width);
  });

  // For the page's own tests and benchmarks: what is on show, and the number formatting.
  window.barhostChart = {
    view: () => ({ ...view }),
    // In the page's pixels.
    layout: () => {
      if (!layout) return null;
      const box = overlay.getBoundingClientRect();
      return { left: box.left + layout.prices.left, width: layout.width, top: box.top + layout.prices.top,
        bottom: box.top + layout.bottom.top + layout.bottom.height, pixelsPerBar: layout.pixelsPerBar };
    },
    frames,
    shortest,
    // The time axis on show, and what it was made of: the bars it ticks and their spacing.
    axis: () => layout && { ...layout.axisInput, title: layout.axis.title, days: layout.axis.days,
      ticks: layout.axis.ticks.map((t) => [t.bar, t.level, t.label, t.sub]) },
    // The bars' times on the input's clock, as the page holds them, and the clock's name.
    hasTime: settings.hasTime,
    clock: settings.clock,
    times: () => Array.from(time),
    // The columns and ranges of bars [first, end) over width pixels at the view on show, read from
    // the block summaries or bar by bar.
    gathered: (first, end, width, summaries) => ({ ...gather(first, end, width, summaries),
      ranges: rangesOf(first, end, summaries) }),
  };
}
