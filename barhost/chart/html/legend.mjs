// The legend above the plot: the bar under the crosshair (or the last one on show), its time, open,
// high, low and close and each series' value, in text a person reads; each value's exact text, as
// the values file holds it, is its title and goes to the clipboard on a click. And the words the
// screen reader hears: the chart's summary, and the bar under the keyboard's crosshair.

import { isoDate, clockText } from "./calendar.mjs";
import { priceText, roundText, shortest } from "./number-text.mjs";
import { hasValue } from "./summaries.mjs";

// The time of a bar as the legend writes it: the date of daily bars, else the date and time of day,
// with seconds where any bar has them.
export function timeTextOf(data, hasTime) {
  if (!hasTime) return (bar) => "bar " + bar;
  const time = data.time;
  const on = (t, period) => ((t % period) + period) % period === 0;
  let daily = true;
  let seconds = false;
  if (data.timeGrid) {
    // Times a whole number of units from the first: as the first and the unit are.
    const { start, unit } = data.timeGrid;
    const one = data.n < 2;  // no step, and so no unit to speak of
    daily = on(start, 86400) && (one || on(unit, 86400));
    seconds = !(on(start, 60) && (one || on(unit, 60)));
  } else {
    for (let i = 0; i < data.n && (daily || !seconds); ++i) {
      daily = daily && on(time[i], 86400);
      seconds = seconds || !on(time[i], 60);
    }
  }
  return (bar) => (daily ? isoDate(time[bar]) : isoDate(time[bar]) + " " + clockText(time[bar], seconds));
}

// The fields of a bar: [field, name, shown text, exact text].
export function barFields(data, bar, timeText) {
  const unit = data.priceUnit;
  const price = (counts) => {
    const value = counts[bar] / unit;
    return [priceText(value, data.priceDecimals), shortest(value)];
  };
  const fields = [["time", "", timeText(bar), timeText(bar)]];
  fields.push(["open", "O", ...price(data.open)], ["high", "H", ...price(data.high)],
    ["low", "L", ...price(data.low)], ["close", "C", ...price(data.close)]);
  data.series.forEach((s, index) => {
    const has = bar < s.length && (s.plotted === null || s.plotted[bar] !== 0);
    fields.push(["series-" + index, s.name, has ? roundText(s.values[bar]) : "", has ? shortest(s.values[bar]) : ""]);
  });
  return fields;
}

// Fills the legend's fields (the page has them: a span of class chart-value in each of class
// chart-field) for a bar; a click on a value copies its exact text.
export class Legend {
  constructor(element, onCopied) {
    this.element = element;
    this.fields = new Map();
    for (const span of element.querySelectorAll(".chart-field")) {
      this.fields.set(span.dataset.field, span.querySelector(".chart-value"));
    }
    element.addEventListener("click", (event) => {
      const value = event.target.closest("[data-exact]");
      if (!value || !value.dataset.exact) return;
      copyText(value.dataset.exact).then(() => onCopied(value.dataset.exact), () => onCopied(""));
    });
  }

  show(fields, bar) {
    for (const [field, , text, exact] of fields) {
      const entry = this.fields.get(field);
      if (entry.textContent !== text) entry.textContent = text;
      entry.dataset.exact = exact;
      entry.title = exact ? exact + " (click to copy)" : "";
    }
    this.element.dataset.bar = String(bar);
  }
}

async function copyText(text) {
  if (navigator.clipboard && window.isSecureContext) {
    try {
      await navigator.clipboard.writeText(text);
      return;
    } catch {
      // A page from disk may be refused the clipboard: the older way below.
    }
  }
  const area = document.createElement("textarea");
  area.value = text;
  area.setAttribute("readonly", "");
  area.style.position = "fixed";
  area.style.opacity = "0";
  document.body.append(area);
  area.select();
  const done = document.execCommand("copy");
  area.remove();
  if (!done) throw new Error("copy refused");
}

// What the screen reader says of a bar.
export function barWords(fields) {
  return fields.filter(([, , text]) => text !== "")
    .map(([field, name, text]) => (field === "time" ? text : (Names[field] || name) + " " + text)).join(", ");
}
const Names = { open: "open", high: "high", low: "low", close: "close" };

// The chart in a few sentences.
export function summaryWords(title, data, hasTime, timeText, whole) {
  const n = data.n;
  if (n === 0) return title + ": no bars.";
  const unit = data.priceUnit;
  const words = [title + ": " + n.toLocaleString("en") + (n === 1 ? " bar" : " bars") +
    (hasTime ? (n === 1 ? " at " + timeText(0) : " from " + timeText(0) + " to " + timeText(n - 1)) : "") + "."];
  if (whole.priceLow <= whole.priceHigh) {
    words.push("Prices from " + priceText(whole.priceLow / unit, data.priceDecimals) + " to " +
      priceText(whole.priceHigh / unit, data.priceDecimals) + ", the last close " +
      priceText(data.close[n - 1] / unit, data.priceDecimals) + ".");
  }
  for (const s of data.series) {
    let low = Infinity, high = -Infinity, last = NaN;
    for (let i = 0; i < Math.min(n, s.length); ++i) {
      if (hasValue(s, i)) {
        if (s.values[i] < low) low = s.values[i];
        if (s.values[i] > high) high = s.values[i];
        last = s.values[i];
      }
    }
    words.push(low <= high ? s.name + " from " + roundText(low) + " to " + roundText(high) + ", the last " +
      roundText(last) + "." : s.name + ": no finite values plotted.");
  }
  return words.join(" ");
}
