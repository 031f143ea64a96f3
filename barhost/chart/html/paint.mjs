// Drawing a frame that layout.mjs laid out, on the chart's canvas (grid, axes, candles, lines, names,
// the last values) and on the overlay above it (the crosshair with its value and time, a range being
// picked).

import { fractionIn, fractionOfY, pointerText, valueAt } from "./price-scale.mjs";
import { xOfBar } from "./layout.mjs";

export const Font = "12px \"DejaVu Sans\", Arial, Helvetica, sans-serif";
const MessageFont = "14px \"DejaVu Sans\", Arial, Helvetica, sans-serif";

export const yOf = (frame, scale, v) => frame.top + frame.height - fractionIn(scale, v) * frame.height;

function fitText(g, text, room) {
  if (g.measureText(text).width <= room) return text;
  const characters = Array.from(text);
  while (characters.length > 1 && g.measureText(characters.join("") + "\u2026").width > room) characters.pop();
  return characters.join("") + "\u2026";
}

function message(g, frame, text, colours) {
  g.fillStyle = colours.muted;
  g.textAlign = "center";
  g.font = MessageFont;
  g.fillText(fitText(g, text, frame.width - 8), frame.left + frame.width / 2, frame.top + frame.height / 2);
  g.font = Font;
}

function border(g, frame, colours) {
  g.strokeStyle = colours.border;
  g.lineWidth = 1;
  g.strokeRect(Math.round(frame.left) + 0.5, Math.round(frame.top) + 0.5, Math.round(frame.width), Math.round(frame.height));
}

// The grid lines and the labels of a pane's scale, right of the pane (but for those a last value's
// mark, at marks, would cover), and its name turned along its left edge.
function valueAxis(g, frame, scale, name, marks, colours, rules) {
  g.beginPath();
  g.fillStyle = colours.ink;
  g.textAlign = "left";
  const right = frame.left + frame.width;
  for (const tick of scale.ticks) {
    const y = frame.top + frame.height - fractionOfY(scale, tick.y) * frame.height;
    g.moveTo(frame.left, Math.round(y) + 0.5);
    g.lineTo(right, Math.round(y) + 0.5);
    if (!marks.some((m) => Math.abs(m - y) < 15)) g.fillText(tick.label, right + rules.labelGap, y + 4);
  }
  g.strokeStyle = colours.grid;
  g.lineWidth = 1;
  g.stroke();
  if (scale.mode !== "log" && scale.low < 0 && scale.high > 0) {
    const y = Math.round(frame.top + frame.height - (-scale.low / (scale.high - scale.low)) * frame.height) + 0.5;
    g.beginPath();
    g.moveTo(frame.left, y);
    g.lineTo(right, y);
    g.strokeStyle = colours.zero;
    g.stroke();
  }
  g.save();
  g.translate(rules.axisNameBaseline, frame.top + frame.height / 2);
  g.rotate(-Math.PI / 2);
  g.textAlign = "center";
  g.fillStyle = colours.ink;
  g.font = rules.axisNameFontSize + "px \"DejaVu Sans\", Arial, Helvetica, sans-serif";
  g.fillText(fitText(g, name, frame.height), 0, 0);
  g.restore();
}

function clip(g, frame) {
  g.save();
  g.beginPath();
  g.rect(frame.left, frame.top, frame.width, frame.height);
  g.clip();
}

function candles(g, frame, scale, columns, unit, colours) {
  const step = columns.dense ? 1 : columns.pixelsPerBar;
  const bodyWidth = step < 3 ? step : Math.min(step * 0.7, 40);
  const wickWidth = step < 2 ? step : 1;
  clip(g, frame);
  // The wicks as thin rectangles, one path: quicker to fill than lines are to stroke.
  g.beginPath();
  for (let k = 0; k < columns.x.length; ++k) {
    const x = frame.left + columns.x[k];
    const top = yOf(frame, scale, columns.h[k] / unit);
    g.rect(x - wickWidth / 2, top, wickWidth, Math.max(1, yOf(frame, scale, columns.l[k] / unit) - top));
  }
  g.fillStyle = colours.wick;
  g.fill();
  for (const up of [true, false]) {
    g.beginPath();
    for (let k = 0; k < columns.x.length; ++k) {
      const o = columns.o[k], c = columns.c[k];
      if ((c >= o) !== up) continue;
      let top = yOf(frame, scale, Math.max(o, c) / unit);
      let height = yOf(frame, scale, Math.min(o, c) / unit) - top;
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

function seriesLine(g, frame, scale, points, colour, rules) {
  const { x: xs, v: vs, starts } = points;
  const count = xs.length;
  const alone = (k) => starts[k] && (k + 1 === count || starts[k + 1]);
  clip(g, frame);
  g.beginPath();
  for (let k = 0; k < count; ++k) {
    if (alone(k)) continue;
    const x = frame.left + xs[k];
    const y = yOf(frame, scale, vs[k]);
    if (starts[k]) g.moveTo(x, y); else g.lineTo(x, y);
  }
  g.strokeStyle = colour;
  g.lineWidth = 1.3;
  // Round joins where the line has few vertices; many, a pixel apart, look the same with bevels,
  // which are far quicker to draw.
  const few = count < frame.width;
  g.lineJoin = few ? "round" : "bevel";
  g.lineCap = few ? "round" : "butt";
  g.stroke();
  g.beginPath();
  for (let k = 0; k < count; ++k) {
    if (!alone(k)) continue;
    const x = frame.left + xs[k];
    const y = yOf(frame, scale, vs[k]);
    g.moveTo(x + rules.markerRadius, y);
    g.arc(x, y, rules.markerRadius, 0, 2 * Math.PI);
  }
  g.fillStyle = colour;
  g.fill();
  g.restore();
}

// The series' names in their colours, in the gap above their pane.
function seriesNames(g, frame, series, widthOf) {
  let x = frame.left + 2;
  const y = frame.top - 6;
  g.textAlign = "left";
  for (const s of series) {
    const room = frame.left + frame.width - x - 20;
    if (room < widthOf("M\u2026")) break;
    const name = fitText(g, s.name, room);
    g.beginPath();
    g.moveTo(x, y - 4);
    g.lineTo(x + 16, y - 4);
    g.strokeStyle = s.colour;
    g.lineWidth = 2;
    g.stroke();
    g.fillStyle = s.ink;
    g.fillText(name, x + 20, y);
    x += 20 + widthOf(name) + 14;
  }
}

// A label in a box on the right-hand axis at y: the last value of a pane, or the pointer's.
function axisTag(g, frame, y, text, background, ink, rules) {
  if (!text || !(y >= frame.top - 1 && y <= frame.top + frame.height + 1)) return;
  const w = g.measureText(text).width + 8;
  const x = frame.left + frame.width + 1;
  g.fillStyle = background;
  g.fillRect(x, Math.round(y) - 9, w + rules.labelGap - 4, 18);
  g.fillStyle = ink;
  g.textAlign = "left";
  g.fillText(text, x + rules.labelGap - 2, Math.round(y) + 4);
}

// The time axis: grid and day lines through both panes, labels under the bottom one.
function timeAxis(g, L, panes, colours, widthOf, rules) {
  const { bottom, axis } = L;
  g.save();
  g.beginPath();
  g.rect(L.marginLeft, 0, L.width, L.cssHeight);
  g.clip();
  const verticalAt = (x) => {
    for (const frame of panes) {
      g.moveTo(x, frame.top);
      g.lineTo(x, frame.top + frame.height);
    }
  };
  g.lineWidth = 1;
  g.beginPath();
  for (const tick of axis.ticks) verticalAt(Math.round(xOfBar(L, tick.bar)) + 0.5);
  g.strokeStyle = colours.grid;
  g.stroke();
  if (axis.days.length) {
    g.beginPath();
    for (const bar of axis.days) verticalAt(Math.round(xOfBar(L, bar) - L.pixelsPerBar / 2) + 0.5);
    g.setLineDash([4, 3]);
    g.strokeStyle = colours.day;
    g.stroke();
    g.setLineDash([]);
  }
  g.restore();
  g.textAlign = "center";
  const centre = (x, text) => {
    const half = widthOf(text) / 2;
    return Math.min(Math.max(x, rules.labelGap + half), Math.max(rules.labelGap + half, L.cssWidth - rules.labelGap - half));
  };
  const axisBottom = bottom.top + bottom.height;
  for (const tick of axis.ticks) {
    const x = xOfBar(L, tick.bar);
    if (x < L.marginLeft - 0.5 || x > L.marginLeft + L.width + 0.5) continue;
    g.fillStyle = tick.level >= rules.monthLevel || (tick.level >= rules.dayLevel && axis.title !== "date")
      ? colours.strong : colours.ink;
    g.fillText(tick.label, centre(x, tick.label), axisBottom + rules.timeLabelDrop);
    if (tick.sub) {
      g.fillStyle = colours.muted;
      g.fillText(tick.sub, centre(x, tick.sub), axisBottom + rules.timeSubLabelDrop);
    }
  }
  g.fillStyle = colours.muted;
  g.font = "italic " + Font;
  g.fillText(axis.title, bottom.left + bottom.width / 2, axisBottom + rules.timeTitleDrop);
  g.font = Font;
}

// The frame's drawing, all but the overlay. colours: the scheme's; series: [{name, colour}].
export function paint(g, L, colours, series, unit, widthOf, rules) {
  g.fillStyle = colours.page;
  g.fillRect(0, 0, L.cssWidth, L.cssHeight);
  g.font = Font;
  if (L.empty) {
    message(g, { left: 0, top: 0, width: L.cssWidth, height: L.cssHeight }, "No data: the input has no bars", colours);
    return;
  }
  const { prices, values } = L;
  timeAxis(g, L, L.hasSeriesPane ? [prices, values] : [prices], colours, widthOf, rules);

  const marksOf = (pane) => L.markers.filter((m) => m.pane === pane)
    .map((m) => yOf(pane === "prices" ? prices : values, pane === "prices" ? L.priceScale : L.seriesScale, m.value));
  if (L.priceScale) {
    const name = L.priceScale.mode === "log" ? "price (log)" : L.priceScale.mode === "percent" ? "price (%)" : "price";
    valueAxis(g, prices, L.priceScale, name, marksOf("prices"), colours, rules);
    candles(g, prices, L.priceScale, L.gathered.columns, unit, colours);
  } else {
    message(g, prices, "No valid prices", colours);
  }
  border(g, prices, colours);
  if (L.hasSeriesPane) {
    if (L.seriesScale) {
      valueAxis(g, values, L.seriesScale, series.length === 1 ? series[0].name : "value", marksOf("values"), colours, rules);
      for (const line of L.gathered.lines) seriesLine(g, values, L.seriesScale, line.points, series[line.k].colour, rules);
    } else {
      message(g, values, L.seriesMessage, colours);
    }
    seriesNames(g, values, series.map((s) => ({ name: s.name, colour: s.colour, ink: colours.ink })), widthOf);
    border(g, values, colours);
  }
  for (const marker of L.markers) {
    const [frame, scale] = marker.pane === "prices" ? [prices, L.priceScale] : [values, L.seriesScale];
    const background = marker.pane === "prices" ? (marker.up ? colours.up : colours.down) : series[marker.k].colour;
    axisTag(g, frame, yOf(frame, scale, marker.value), marker.text, background, colours.onColour, rules);
  }
}

// The overlay: a range being picked, and the crosshair at cross = {x, y, bar} (y may be null: the
// keyboard's crosshair is at the bar's close) with the value at its height and the bar's time; returns
// those two texts.
export function paintOverlay(g, L, cross, selecting, colours, decimals, timeText, rules) {
  g.clearRect(0, 0, L.cssWidth, L.cssHeight);
  const texts = { value: "", time: "" };
  if (L.empty) return texts;
  const { prices, values, bottom } = L;
  const top = prices.top;
  const floor = bottom.top + bottom.height;
  if (selecting) {
    g.fillStyle = colours.select;
    const left = Math.max(prices.left, Math.min(selecting.from, selecting.to));
    const right = Math.min(prices.left + prices.width, Math.max(selecting.from, selecting.to));
    g.fillRect(left, top, Math.max(0, right - left), floor - top);
  }
  if (!cross) return texts;
  const x = L.pixelsPerBar >= 1 || cross.x === null ? Math.round(xOfBar(L, cross.bar)) + 0.5 : Math.round(cross.x) + 0.5;
  g.beginPath();
  g.moveTo(x, top);
  g.lineTo(x, floor);
  if (cross.y !== null) {
    g.moveTo(prices.left, Math.round(cross.y) + 0.5);
    g.lineTo(prices.left + prices.width, Math.round(cross.y) + 0.5);
  }
  g.strokeStyle = colours.cross;
  g.lineWidth = 1;
  g.setLineDash([3, 3]);
  g.stroke();
  g.setLineDash([]);
  g.font = Font;
  if (cross.y !== null) {
    const inPrices = cross.y <= prices.top + prices.height;
    const inValues = L.hasSeriesPane && cross.y >= values.top && cross.y <= values.top + values.height;
    const [frame, scale] = inPrices ? [prices, L.priceScale] : inValues ? [values, L.seriesScale] : [null, null];
    if (frame && scale) {
      const value = valueAt(scale, (frame.top + frame.height - cross.y) / frame.height);
      texts.value = pointerText(scale, value, inPrices ? decimals : null);
      axisTag(g, frame, cross.y, texts.value, colours.ink, colours.page, rules);
    }
  }
  // The bar's time on the time axis, over the tick labels there.
  const text = timeText(cross.bar);
  texts.time = text;
  const w = g.measureText(text).width + 10;
  const left = Math.min(Math.max(x - w / 2, 1), L.cssWidth - w - 1);
  g.fillStyle = colours.ink;
  g.fillRect(left, floor + 2, w, 19);
  g.fillStyle = colours.page;
  g.textAlign = "center";
  g.fillText(text, left + w / 2, floor + rules.timeLabelDrop);
  return texts;
}
