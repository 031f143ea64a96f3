// The axis table test: the time and value axes of the page's script (barhost/chart/html, its modules
// as they stand) against those of the charts' C++ (the axis_table tool), on one table of cases, which
// must give the same ticks and labels word for word: daily, weekly, intraday sessions with gaps on an
// exchange's clock, seconds across midnight, one bar, a clock that goes back, days before 1970, bar
// numbers; each over the whole range and at every zoom level the page's zoom key steps through,
// at the plot widths of a 320, 400, 1200 and 1400 px window; and value scales from flat to the
// largest doubles, in panes from 20 to 600 px.
//
//   node tests/chart/axis_table_test.mjs AXIS_TABLE_TOOL
import { spawnSync } from "node:child_process";
import { axisTimes, timeAxis } from "../../barhost/chart/html/time-axis.mjs";
import { tickLabels, valueScale } from "../../barhost/chart/html/value-axis.mjs";

const tool = process.argv[2];
const Day = 86400;
const Hour = 3600;
const dayOf = (y, m, d) => Date.UTC(y, m - 1, d) / 1000 / Day;
const weekday = (day) => (day + 3) % 7;  // 0 Monday

function weekdays(firstDay, count) {
  const out = [];
  for (let day = firstDay; out.length < count; ++day) if (weekday(day) < 5) out.push(day * Day);
  return out;
}

// Five-minute bars of the sessions 09:30 to 16:00 on an exchange's clock, five hours behind UTC: the
// clock's times, skipping a holiday and with 25 minutes missing one day.
function sessions(firstDay, days) {
  const out = [];
  let day = firstDay;
  for (let d = 0; d < days; ++day) {
    if (weekday(day) >= 5) continue;
    ++d;
    if (d === 12) continue;  // a holiday
    for (let minute = 9 * 60 + 30; minute < 16 * 60; minute += 5) {
      if (d === 5 && minute >= 11 * 60 + 5 && minute < 11 * 60 + 30) continue;
      out.push(day * Day + minute * 60);
    }
  }
  return out;
}

const stepped = (start, step, count) => Array.from({ length: count }, (_, i) => start + i * step);

// Hourly bars over the end of summer time: the clock goes back an hour, so that 01:00 comes twice.
function fallBack() {
  const start = dayOf(2024, 11, 2) * Day;
  const out = [];
  for (let h = 0; h < 72; ++h) out.push(start + h * Hour - (h >= 50 ? Hour : 0));
  return out;
}

const data = [
  { name: "daily", times: weekdays(dayOf(1985, 1, 2), 5550) },
  { name: "weekly", times: stepped(dayOf(2010, 1, 8) * Day, 7 * Day, 520) },
  { name: "sessions", times: sessions(dayOf(2024, 3, 4), 40), clock: "UTC-05:00" },
  { name: "seconds", times: stepped(dayOf(2024, 3, 4) * Day - Hour, 1, 7200) },
  { name: "minutes", times: stepped(dayOf(2000, 1, 1) * Day, 60, 100000) },
  { name: "one daily bar", times: [dayOf(2024, 3, 1) * Day] },
  { name: "one intraday bar", times: [dayOf(2024, 3, 1) * Day + 14 * Hour + 37 * 60 + 12] },
  { name: "two days", times: [dayOf(2024, 3, 1) * Day, dayOf(2024, 3, 4) * Day] },
  { name: "fall back", times: fallBack(), clock: "-" },
  { name: "before 1970", times: stepped(dayOf(1899, 12, 1) * Day, Day, 460) },
  { name: "daily at the close", times: stepped(dayOf(2001, 3, 5) * Day + 16 * Hour, Day, 30) },
  { name: "bar numbers", bars: 5550 },
];

// The plot widths of the page in windows 320, 400, 1200 and 1400 pixels wide, about.
const widths = [228, 308, 1060, 1260];

// The views the page's zoom key steps through from the whole range (each 0.8 of the one before,
// about the middle, down to its fewest bars), and one of them panned to the start and the end.
function zoomLevels(n) {
  const fewest = Math.min(n, 4);
  const views = [];
  for (let span = n, k = 0; ; span = Math.max(fewest, span * 0.8), ++k) {
    const middle = n * 0.37;
    let first = Math.min(Math.max(0, middle - span / 2), n - span);
    views.push([first, first + span]);
    if (k % 9 === 4) views.push([0, span], [n - span, n]);
    if (span === fewest) break;
  }
  return views;
}

// The bars the page ticks: those whose middles are on show.
const shownBars = (first, end, n) => [Math.max(0, Math.ceil(first - 0.5)), Math.min(n, Math.floor(end - 0.5) + 1)];

const lines = ["rules"];
const cases = [];
data.forEach((d, k) => {
  const n = d.bars ?? d.times.length;
  if (d.times) lines.push(`times ${k} ${d.times.join(" ")}`);
  for (const width of widths) {
    for (const [first, end] of zoomLevels(n)) {
      const [a, b] = shownBars(first, end, n);
      const pixelsPerBar = width / (end - first);
      cases.push({ d, a, b, pixelsPerBar, what: `${d.name}, ${width} px, bars ${first}-${end}` });
      lines.push(d.bars !== undefined ? `bars ${n} ${a} ${b} ${pixelsPerBar}`
        : `time ${k} ${d.clock ?? "UTC"} ${a} ${b} ${pixelsPerBar}`);
    }
  }
});
const Max = Number.MAX_VALUE;
const ranges = [[2.94, 104.13], [-1234.5, 987], [0, 1e-9], [1e15, 1e15 + 3], [-Max, Max], [0.001, 0.002],
  [-250, -15], [-0.4, 2.3], [5, 5], [0, 0], [7e300, 7e300], [1e-310, 1e-310], [47000, 49500], [0, 8e8],
  [1.2e9, 1.3e9], [2229.99, 2229.99], [-3e-8, 4e-8], [911.18, 2400.5], [3.08, 1e9], [-Max, -Max]];
const heights = [20, 60, 140, 200, 400, 600];
const valueCases = [];
for (const [low, high] of ranges) {
  for (const height of heights) {
    valueCases.push({ low, high, height });
    lines.push(`value ${low} ${high} ${height}`);
  }
}

const run = spawnSync(tool, [], { input: lines.join("\n") + "\n", maxBuffer: 1 << 30, encoding: "utf8" });
if (run.status !== 0) {
  console.error("the C++ side failed:", run.stderr);
  process.exit(1);
}
const out = run.stdout.split("\n");
const rules = JSON.parse(out[0]);

const bits = (v) => {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, v);
  return view.getBigUint64(0).toString(16).padStart(16, "0");
};

let failures = 0;
let compared = 0;
const fail = (what, cxx, js) => {
  if (++failures <= 20) console.log("FAIL: " + what + "\n  C++: " + cxx + "\n  JS:  " + js);
};
const timesOf = new Map();
cases.forEach((c, i) => {
  let times = null;
  if (c.d.times) {
    if (!timesOf.has(c.d)) timesOf.set(c.d, axisTimes(Float64Array.from(c.d.times)));
    times = timesOf.get(c.d);
  }
  const clock = c.d.clock === "-" ? "" : c.d.clock ?? "UTC";
  const axis = timeAxis(times, c.d.bars ?? c.d.times.length, clock, c.a, c.b, c.pixelsPerBar, rules);
  const js = JSON.stringify({ title: axis.title, ticks: axis.ticks.map((t) => [t.bar, t.level, t.label, t.sub]),
    days: axis.days });
  const cxx = JSON.stringify(JSON.parse(out[1 + i]));
  ++compared;
  if (js !== cxx) fail(c.what, cxx, js);
  if (axis.ticks.length === 0 && c.b > c.a) fail(c.what + ": no tick at all", cxx, js);
});
valueCases.forEach((c, i) => {
  const scale = valueScale(c.low, c.high, c.height, rules);
  const js = JSON.stringify({ low: bits(scale.low), high: bits(scale.high), step: bits(scale.step),
    ticks: scale.ticks.map(bits), labels: tickLabels(scale) });
  const cxx = JSON.stringify(JSON.parse(out[1 + cases.length + i]));
  ++compared;
  if (js !== cxx) fail(`value scale ${c.low} to ${c.high} in ${c.height} px`, cxx, js);
  if (scale.ticks.length < 2) fail(`value scale ${c.low} to ${c.high} in ${c.height} px: fewer than two ticks`, cxx, js);
});
console.log(`${compared} cases compared, ${failures} failures`);
process.exit(failures ? 1 : 0);
