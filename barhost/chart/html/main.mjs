// barhost's interactive chart: the price bars over the plotted series on one time axis, zoomed and
// panned in the browser. The page holds everything: the settings (sizes, names, the forms of the
// data, the rules the C++ side shares) as JSON and the data in base64 blocks (decode.mjs). Each frame
// is laid out (layout.mjs: scales, axis, the visible bars gathered per pixel column from block
// summaries, summaries.mjs), then painted (paint.mjs), then published (the legend, the address, the
// page's test hooks); the crosshair is drawn on an overlay of its own.

import { decodeData } from "./decode.mjs";
import { composeImage, savePng } from "./export.mjs";
import { attachInteraction, linkedView, viewHash } from "./interaction.mjs";
import { barAt, layout } from "./layout.mjs";
import { Legend, barFields, barWords, summaryWords, timeTextOf } from "./legend.mjs";
import { shortest } from "./number-text.mjs";
import { Font, paint, paintOverlay, yOf } from "./paint.mjs";
import { gather, rangesOf, summarise } from "./summaries.mjs";
import { axisTimes } from "./time-axis.mjs";

performance.mark("chart-script");
const settings = JSON.parse(document.getElementById("chart-settings").textContent);
const rules = settings.rules;
const data = decodeData(document, settings);
const n = data.n;
performance.mark("chart-decoded");
const blocks = summarise(data);
const times = settings.hasTime ? axisTimes(data.time, data.timesOrdered) : null;
const timeText = timeTextOf(data, settings.hasTime);

const root = document.getElementById("chart");
const plot = document.getElementById("chart-plot");
const canvas = document.getElementById("chart-canvas");
const overlay = document.getElementById("chart-overlay");
const context = canvas.getContext("2d", { alpha: false });
const overlayContext = overlay.getContext("2d");
const status = document.getElementById("chart-status");
// What stretches the price scale, which barhost says as well: said while one of its bars is on show.
// Its room is kept while it is away (visibility), so that the plot does not change size as it comes
// and goes.
const note = document.getElementById("chart-note");
note.textContent = settings.note && "\u26a0 " + settings.note.charAt(0).toUpperCase() + settings.note.slice(1) + ".";
note.hidden = !settings.note;

// Label widths in the canvas's font, kept: the axes ask for the same few texts frame after frame.
const widths = new Map();
function widthOf(text) {
  let w = widths.get(text);
  if (w === undefined) {
    context.font = Font;
    w = context.measureText(text).width;
    if (widths.size > 5000) widths.clear();
    widths.set(text, w);
  }
  return w;
}

const colours = {};
function readColours() {
  const style = getComputedStyle(document.documentElement);
  for (const name of ["page", "ink", "strong", "muted", "border", "zero", "grid", "day", "wick", "up", "down",
    "select", "cross", "onColour"]) {
    colours[name] = style.getPropertyValue("--" + name.replace(/[A-Z]/g, (c) => "-" + c.toLowerCase())).trim();
  }
  data.series.forEach((s, index) => {
    s.colour = style.getPropertyValue("--series-" + (index % 4)).trim() || settings.series[index].colour;
  });
}

const fewest = Math.min(n, 4);
const state = {
  view: { first: 0, end: n },  // the bars on show, in fractions of bars
  priceMode: "linear",
  set: { prices: null, values: null },  // scales the user set by dragging an axis
  pointer: null,  // {x, y} of the mouse over the plot
  pinned: null,  // {x, y} where a tap left the crosshair
  cursor: -1,  // the bar of the keyboard's crosshair, or -1
  selecting: null,  // {from, to} in pixels while a range is dragged out
};
let L = null;  // the last frame's layout
const frames = [];  // the time each drawing took, in milliseconds

function clampView(first, end) {
  const span = Math.min(n, Math.max(fewest, end - first));
  first = Math.min(Math.max(0, first), n - span);
  return { first, end: first + span };
}

// ---- A frame: layout, paint, publish

// The plot's size and place, as the last resize left them: a frame reads no layout of the page's,
// which the legend's new text would otherwise make the browser redo first.
let plotBox = null;
function plotRect() {
  if (plotBox === null) plotBox = plot.getBoundingClientRect();
  return plotBox;
}

function draw() {
  const started = performance.now();
  const { width, height } = plotRect();
  const size = { width, height };
  const ratio = window.devicePixelRatio || 1;
  for (const c of [canvas, overlay]) {
    if (c.width !== Math.round(size.width * ratio) || c.height !== Math.round(size.height * ratio)) {
      c.width = Math.round(size.width * ratio);
      c.height = Math.round(size.height * ratio);
    }
  }
  L = layout(state, data, blocks, times, settings, size, widthOf);
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  paint(context, L, colours, data.series, data.priceUnit, widthOf, rules);
  publish();
  drawOverlay();
  const took = performance.now() - started;
  frames.push(took);
  performance.measure("chart-frame", { start: started, duration: took });
}

let hashTimer = 0;
function publish() {
  root.dataset.first = String(state.view.first);
  root.dataset.end = String(state.view.end);
  if (L.empty) return;
  root.dataset.timeLabels = L.axis.ticks.map((t) => t.label).join("|");
  root.dataset.timeTitle = L.axis.title;
  root.dataset.dayStarts = L.axis.days.join("|");
  root.dataset.priceMode = L.priceScale ? L.priceScale.mode : "";
  const stretched = settings.lone.some((bar) => bar >= L.first && bar < L.end);
  if (note.classList.contains("chart-away") === stretched) note.classList.toggle("chart-away", !stretched);
  for (const button of document.querySelectorAll("[data-scale]")) {
    button.setAttribute("aria-pressed", String(L.priceScale !== null && button.dataset.scale === L.priceScale.mode));
  }
  // The address names the bars on show, once the view rests, as a link to them would.
  clearTimeout(hashTimer);
  hashTimer = setTimeout(() => {
    const whole = state.view.first === 0 && state.view.end === n;
    const hash = whole ? "" : viewHash(state.view);
    if (hash !== location.hash && !(whole && location.hash === "")) {
      history.replaceState(null, "", hash || location.pathname + location.search);
    }
  }, 250);
}

// The crosshair: the keyboard's, else the pointer's, else where a tap left it; null for none.
function crosshair() {
  if (!L || L.empty) return null;
  if (state.cursor >= 0) {
    const bar = Math.min(state.cursor, n - 1);
    const price = Number.isFinite(data.close[bar]) && L.priceScale ? yOf(L.prices, L.priceScale, data.close[bar] / data.priceUnit) : null;
    return { x: null, y: price, bar, keyboard: true };
  }
  const p = state.pointer || state.pinned;
  if (!p) return null;
  const { prices, bottom } = L;
  const inside = p.x >= prices.left && p.x <= prices.left + prices.width && p.y >= prices.top &&
    p.y <= bottom.top + bottom.height;
  return inside ? { x: p.x, y: p.y, bar: barAt(L, p.x) } : null;
}

const legend = new Legend(document.getElementById("chart-legend"), (copied) => {
  say(copied ? "Copied " + copied : "The clipboard refused the copy");
});
let cross = null;
let crossTexts = { value: "", time: "" };
function drawOverlay() {
  if (!L) return;
  const ratio = window.devicePixelRatio || 1;
  overlayContext.setTransform(ratio, 0, 0, ratio, 0, 0);
  cross = crosshair();
  crossTexts = paintOverlay(overlayContext, L, cross, state.selecting, colours, data.priceDecimals, timeText, rules);
  // The legend names the bar under the crosshair, else the last one on show.
  const bar = L.empty ? -1 : cross ? cross.bar : L.lastBar;
  if (bar >= 0) legend.show(barFields(data, bar, timeText), bar);
}

// The one live region: what the keyboard's crosshair is on, once it rests, and what keys changed.
let sayTimer = 0;
function say(words, later = 0) {
  clearTimeout(sayTimer);
  sayTimer = setTimeout(() => {
    status.textContent = words;
  }, later);
}

// Drawing at the next frame at most once, however many events ask for it.
function nextFrame(work) {
  let pending = false;
  return () => {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      work();
    });
  };
}
const redraw = nextFrame(draw);
const redrawOverlay = nextFrame(drawOverlay);

// ---- What the interaction does

function setView(first, end) {
  const next = clampView(first, end);
  if (next.first !== state.view.first || next.end !== state.view.end) {
    state.view = next;
    redraw();
  }
}

// Zooms by factor (below 1: in) keeping the bar under x where it is; from: the view to zoom from.
function zoomAt(x, factor, from = state.view) {
  if (!L || L.empty) return;
  const span = from.end - from.first;
  const fraction = Math.min(1, Math.max(0, (x - L.prices.left) / L.width));
  const anchor = from.first + fraction * span;
  const next = Math.min(n, Math.max(fewest, span * factor));
  setView(anchor - fraction * next, anchor - fraction * next + next);
}

// Moves the keyboard's crosshair to a bar, and the view with it where the bar is off it.
function cursorTo(bar) {
  bar = Math.min(Math.max(0, bar), n - 1);
  state.cursor = bar;
  state.pinned = null;
  const { first, end } = state.view;
  if (bar < first) setView(bar, bar + (end - first));
  else if (bar + 1 > end) setView(bar + 1 - (end - first), bar + 1);
  redrawOverlay();
  say(barWords(barFields(data, bar, timeText)), 300);
}

function setPriceMode(mode) {
  state.priceMode = mode;
  state.set.prices = null;
  redraw();
  requestAnimationFrame(() => {
    const taken = L && L.priceScale ? L.priceScale.mode : mode;
    say(taken === mode ? "Price scale: " + ScaleWords[mode]
      : "A log scale needs prices above zero: the price scale stays linear");
  });
}
const ScaleWords = { linear: "linear", log: "logarithmic", percent: "percent of the first close on show" };

const chart = {
  plot, overlay, n, fewest,
  plotBox: plotRect,
  layout: () => L,
  view: () => ({ ...state.view }),
  setView,
  zoomAt,
  panBy: (pixels) => L && !L.empty && setView(state.view.first - pixels / L.pixelsPerBar, state.view.end - pixels / L.pixelsPerBar),
  zoomAtCursor: (factor) => {
    const x = state.cursor >= 0 && L ? L.marginLeft + (state.cursor + 0.5 - state.view.first) * L.pixelsPerBar
      : L ? L.prices.left + L.width / 2 : 0;
    zoomAt(x, factor);
  },
  reset: () => {
    state.set = { prices: null, values: null };
    setView(0, n);
    redraw();
  },
  autoScales: () => {
    state.set = { prices: null, values: null };
    redraw();
    say("Price and value scales fitted to the bars on show");
  },
  hover: (p) => {
    state.pointer = p;
    if (p) state.cursor = -1;
    redrawOverlay();
  },
  pin: (p) => {
    state.pinned = p;
    state.cursor = -1;
    redrawOverlay();
  },
  moveCursor: (by) => {
    const from = state.cursor >= 0 ? state.cursor : cross ? cross.bar : L ? L.lastBar : n - 1;
    cursorTo(state.cursor >= 0 ? from + by : from);
  },
  cursorTo,
  clearCursor: () => {
    state.cursor = -1;
    state.pinned = null;
    redrawOverlay();
  },
  select: (range) => {
    state.selecting = range;
    redrawOverlay();
  },
  selecting: () => state.selecting,
  priceMode: () => state.priceMode,
  setPriceMode,
  // The scale of a pane as it stands, and the one the user set (null: fitted).
  scaleRange: (pane) => {
    const scale = pane === "prices" ? L.priceScale : L.seriesScale;
    return scale ? { low: scale.low, high: scale.high } : { low: 0, high: 1 };
  },
  userRange: (pane) => state.set[pane],
  setUserRange: (pane, range) => {
    state.set[pane] = range;
    redraw();
  },
  redrawOverlay,
};
attachInteraction(chart);

// ---- The page around the plot


for (const button of document.querySelectorAll("[data-scale]")) {
  button.addEventListener("click", () => setPriceMode(button.dataset.scale));
}
document.getElementById("chart-auto").addEventListener("click", chart.autoScales);
const imageParts = () => ({ title: document.getElementById("chart-title").title, legend: document.getElementById("chart-legend"),
  canvases: [canvas, overlay], colours });
document.getElementById("chart-png").addEventListener("click", () => savePng(imageParts(), document.title.replace(/[\\/:*?"<>|]+/g, "_")));

readColours();
matchMedia("(prefers-color-scheme: dark)").addEventListener("change", () => {
  readColours();
  redraw();
});
// Its first report is of the size just drawn.
new ResizeObserver(() => {
  plotBox = plot.getBoundingClientRect();
  if (!L || L.cssWidth !== plotBox.width || L.cssHeight !== plotBox.height) redraw();
}).observe(plot);
// The legend keeps the height it has had, so that the plot does not jump as values change width;
// until the window changes.
new ResizeObserver(([entry]) => {
  const legendBox = entry.target;
  if (entry.contentRect.height > parseFloat(legendBox.style.minHeight || "0")) {
    legendBox.style.minHeight = entry.contentRect.height + "px";
  }
}).observe(document.getElementById("chart-legend"));
window.addEventListener("resize", () => {
  document.getElementById("chart-legend").style.minHeight = "";
});
window.addEventListener("scroll", () => {
  plotBox = null;
}, { passive: true });
const linked = linkedView(location.hash);
if (linked) state.view = clampView(linked.first, linked.end);
draw();
performance.mark("chart-drawn");

// While the page is idle: the summary for screen readers, and the layout of views of the spans a
// zoom and a pan go through, drawing nothing, so that the engine has compiled its code (and settled
// on the types it meets) before the first zoom; one view at a time, as the page stays idle.
const idle = window.requestIdleCallback || ((work) => setTimeout(work, 1));
idle(() => {
  document.getElementById("chart-summary").textContent =
    summaryWords(document.getElementById("chart-title").title, data, settings.hasTime, timeText, rangesOf(data, blocks, 0, n));
  barFields(data, n - 1, timeText);
});
const warmSpans = n > 0 ? [0.8, 0.5, 0.3, 0.1, 0.02, 0.9, 0.6] : [];
let warmCanvas = null;  // a canvas of no one's, painted to the same end
const warm = () => {
  if (warmSpans.length === 0 || !L || L.empty) {
    warmCanvas = null;
    return;
  }
  const span = warmSpans.shift();
  const first = (n * (1 - span)) / 2;
  const view = layout({ ...state, view: { first, end: first + n * span } }, data, blocks, times, settings,
    { width: L.cssWidth, height: L.cssHeight }, widthOf);
  if (warmCanvas === null) {
    warmCanvas = document.createElement("canvas");
    warmCanvas.width = L.cssWidth;
    warmCanvas.height = L.cssHeight;
  }
  paint(warmCanvas.getContext("2d"), view, colours, data.series, data.priceUnit, widthOf, rules);
  idle(warm);
};
idle(warm);

// For the page's own tests and benchmarks: what is on show, the number formatting, the parts.
window.barhostChart = {
  view: () => ({ ...state.view }),
  // In the page's pixels.
  layout: () => {
    if (!L || L.empty) return null;
    const box = overlay.getBoundingClientRect();  // the tests' own look: the page is at rest
    return { left: box.left + L.prices.left, width: L.width, top: box.top + L.prices.top,
      bottom: box.top + L.bottom.top + L.bottom.height, pixelsPerBar: L.pixelsPerBar,
      valuesTop: box.top + L.values.top, valuesBottom: box.top + L.values.top + L.values.height,
      axisLeft: box.left + L.prices.left + L.prices.width, pricesBottom: box.top + L.prices.top + L.prices.height };
  },
  frames,
  shortest,
  priceDecimals: data.priceDecimals,
  // The time axis on show, and what it was made of: the bars it ticks and their spacing.
  axis: () => L && !L.empty && { ...L.axisInput, title: L.axis.title, days: L.axis.days,
    ticks: L.axis.ticks.map((t) => [t.bar, t.level, t.label, t.sub]) },
  scales: () => L && !L.empty && [L.priceScale, L.seriesScale].map((s) => s && { mode: s.mode, low: s.low, high: s.high,
    labels: s.ticks.map((t) => t.label) }),
  crosshair: () => cross && { bar: cross.bar, keyboard: !!cross.keyboard, ...crossTexts },
  seriesMessage: () => L && L.seriesMessage,
  // The bars' times on the input's clock, as the page holds them, and the clock's name.
  hasTime: settings.hasTime,
  clock: settings.clock,
  times: () => Array.from(data.time),
  image: () => composeImage(imageParts()).toDataURL("image/png"),
  // The columns and ranges of bars [first, end) over width pixels at the view on show, read from
  // the block summaries or bar by bar.
  gathered: (first, end, width, summaries) => ({
    ...gather(data, blocks, first, end, state.view.first, width / (state.view.end - state.view.first), width, summaries),
    ranges: rangesOf(data, blocks, first, end, summaries) }),
};
