#!/usr/bin/env python3
"""barhost's HTML chart in a real browser: headless Chromium over its DevTools protocol.

For each chart of a table (1 bar, 2 bars, flat, negative prices, daily with weekends, intraday with
an overnight gap and a UTC offset, prices and times that need the page's larger forms, three
series with gaps and NaN, a million bars): no console error; the legend at given pointer
positions names the bar under the pointer with the time and the values as the values file writes
them; the wheel narrows the range and the time labels change; a drag pans, Shift and a drag zooms to
the range dragged out, a double-click shows everything again; the columns the page reads from its
block summaries equal those read bar by bar. And the legend's number text equals the C++ library's
for doubles that are hard to write.

Exit status 77 (skipped) where no Chromium is installed.
"""
import argparse
import csv
import datetime
import json
import os
import random
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
from pages import SKIP, check, chromium_or_skip, daily_rows, failures, random_walk, session_rows, weekdays, write  # noqa: E402


def intraday():
    """Five-minute bars of three sessions, 09:30 to 16:00 at UTC-05:00: two overnight gaps."""
    bars = random_walk(random.Random(7), 3 * 78, 50.0, 0.4, 0.2)
    return "Datetime,Open,High,Low,Close\n" + session_rows(("2024-03-04", "2024-03-05", "2024-03-06"), bars)


def cases(work):
    """(name, csv path) of each chart; the CSVs are written here."""
    table = []

    def add(name, text):
        path = os.path.join(work, name + ".csv")
        write(path, text)
        table.append((name, path))

    header = "Date,Open,High,Low,Close\n"
    add("one-bar", header + "2024-03-01,10,11,9,10.5\n")
    add("two-bars", header + "2024-03-01,10,11,9,10.5\n2024-03-04,10.5,12.25,10.25,12\n")
    add("flat", header + daily_rows(weekdays(datetime.date(2024, 1, 1), 30), [("5", "5", "5", "5")] * 30))
    rng = random.Random(3)
    negative = random_walk(rng, 40, -3.0, 0.5, 0.1, fixed_wick=True)
    # A name beyond ASCII shows in the title through the page's charset.
    add("prix-négatifs", header + daily_rows(weekdays(datetime.date(2024, 1, 1), 40), negative))
    rises = [(str(10 + i), str(11 + i), str(9.5 + i), str(10.5 + i)) for i in range(12)]
    add("daily-weekend", header + daily_rows(weekdays(datetime.date(2024, 3, 1), 12), rises))
    add("intraday-offset", intraday())
    # Prices with more decimals than a 32-bit count of them holds, and times too far apart for
    # 32-bit steps: the page carries doubles and 64-bit times.
    # Cents, but highs and lows too far from the opens for 16-bit differences.
    add("wide-bars", header + "2024-03-01,1000.25,1500.5,900.75,1200\n2024-03-04,1200,1200.01,1199.99,1200\n"
                              "2024-03-05,100,99999.99,0.01,50000\n2024-03-06,50000,50000,49000,49500.5\n"
                              "2024-03-07,49500.5,49600,49400,49550\n")
    # Bars whose opens are too far from the closes before them for 16-bit gaps.
    add("gap-up", header + "2024-03-01,10,11,9,10.5\n2024-03-04,1010.5,1011,1010,1010.25\n"
                           "2024-03-05,1010.25,1012,1010,1011\n2024-03-06,5.5,6,5,5.75\n2024-03-07,5.75,6,5.5,6\n")
    # Whole-number prices whose highs and lows lie further from their opens than 32 bits go: escapes
    # of escapes, beyond 32 bits.
    wild = [("10", "12", "8", "11")] * 200
    wild[100] = ("-2000000000", "2000000000", "-2000000000", "0")
    wild[150] = ("10", "1999999999", "-1999999999", "9")
    add("wild-counts", header + daily_rows(weekdays(datetime.date(2023, 1, 2), 200), wild))
    # Bars whose lows and highs do not hold their opens and closes (the reader warns, and reads them):
    # the page finds its blocks' extremes of all four prices itself.
    muddled = [(str(10 + i % 7), str(11 + i % 7), str(9 + i % 7), str(10 + i % 5)) for i in range(300)]
    muddled[77] = ("10", "9", "8", "12")  # a close above the high
    muddled[201] = ("3", "11", "9", "10")  # an open below the low
    add("muddled", header + daily_rows(weekdays(datetime.date(2023, 1, 2), 300), muddled))
    add("far-apart", header + "1900-01-01,1.123456789,2.5,0.000000001,1.987654321\n"
                              "1990-06-30,2.5,3000000000.5,2.25,2.75\n2100-12-31,0.1,0.3,0.1,0.30000000000000004\n")
    # For the plug-in that leaves bars unplotted and plots NaN, in three series, over bars
    # denser than the pixels.
    gappy = random_walk(rng, 3000, 20.0, 0.3, 0.2, low=14.0, high=30.0, fixed_wick=True)
    add("gappy", "Datetime,Open,High,Low,Close\n" + "".join(
        "%s,%s,%s,%s,%s\n" % (((datetime.datetime(2024, 3, 4, 9, 30) + datetime.timedelta(minutes=i)).isoformat(),) + p)
        for i, p in enumerate(gappy)))
    million = os.path.join(work, "million.csv")
    if not os.path.exists(million):  # made once per build tree: the bars are the same on every run
        write_million(million + ".part")
        os.replace(million + ".part", million)
    table.append(("million", million))
    return table


def write_million(path, count=1_000_000):
    """A million one-minute bars in cents, with UNIX times: quick to write, as the test runs in every
    build tree."""
    rng = random.Random(5)
    steps = [rng.randrange(-40, 41) for _ in range(4095)]
    steps.append(-sum(steps))  # a walk that comes back every 4096 bars
    wicks = [rng.randrange(0, 25) for _ in range(4096)]
    cents = lambda v: "%d.%02d" % (v // 100, v % 100)
    price, rows = 100000, ["Timestamp,Open,High,Low,Close\n"]
    for i in range(count):
        o = price
        c = max(100, o + steps[i % 4096] * (1 + i // 4096 % 3))
        h = max(o, c) + wicks[i * 3 % 4096]
        l = max(1, min(o, c) - wicks[i * 5 % 4096])
        price = c
        rows.append("%d,%s,%s,%s,%s\n" % (946684800 + 60 * i, cents(o), cents(h), cents(l), cents(c)))
    write(path, "".join(rows))


def read_input(path):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    return rows[0], rows[1:]


def legend_time(text):
    """The legend's time: the date, and the time of day on the input's own clock."""
    if text.isdigit():  # UNIX seconds
        text = datetime.datetime.fromtimestamp(int(text), datetime.timezone.utc).strftime("%Y-%m-%d %H:%M")
    if len(text) == 10:
        return text
    return text[:10] + " " + text[11:16]


class Chart:
    def __init__(self, browser):
        self.b = browser

    def state(self):
        return self.b.evaluate("""(() => {
            const root = document.getElementById('chart');
            const legend = document.getElementById('chart-legend');
            const fields = {};
            for (const span of legend.querySelectorAll('.chart-field')) {
                const value = span.querySelector('.chart-value');
                fields[span.dataset.field] = value.dataset.exact;
                fields['shown-' + span.dataset.field] = value.textContent;
            }
            return {view: barhostChart.view(), layout: barhostChart.layout(), labels: root.dataset.timeLabels,
                    bar: Number(legend.dataset.bar), fields, decimals: barhostChart.priceDecimals};
        })()""")

    def point_at(self, x, y):
        self.b.mouse("mouseMoved", x, y)
        self.b.frames()
        return self.state()


def shortest_texts(tool, lines):
    run = subprocess.run([tool], input="".join(l + "\n" for l in lines), capture_output=True, text=True, check=True)
    return run.stdout.splitlines()


def check_chart(browser, name, csv_path, html, values_path, shortest_tool):
    header, rows = read_input(csv_path)
    with open(values_path, newline="") as f:
        values = list(csv.reader(f))
    n = len(rows)
    browser.events.clear()
    browser.load(html)
    chart = Chart(browser)
    s = chart.state()
    check(browser.errors() == [], "%s: console errors on load: %s" % (name, browser.errors()))
    check(s["view"] == {"first": 0, "end": n}, "%s: shows every bar at first: %s" % (name, s["view"]))
    title = browser.evaluate("document.title + '|' + document.getElementById('chart-title').textContent")
    stem = os.path.basename(csv_path)
    plugin = "libbarhost_gappy_plugin" if name.startswith("gappy") else "ASI"
    check(title == "%s \u2014 %s|%s \u2014 %s" % (plugin, stem, plugin, stem), "%s: title %r" % (name, title))

    lay = s["layout"]
    mid_y = lay["top"] + 40

    # Columns read from the block summaries are those read bar by bar, over the whole range and
    # over one whose ends fall inside blocks.
    for first, end in ((0, n), (n // 7 + 3, n - n // 5 - 5)):
        if end > first:
            both = browser.evaluate("[true, false].map(s => JSON.stringify(barhostChart.gathered(%d, %d, %f, s)))"
                                    % (first, end, lay["width"]))
            check(both[0] == both[1], "%s: columns of bars %d to %d from the summaries differ from those bar by bar"
                  % (name, first, end))

    def expect_bar(bar, state, where):
        if not check(state["bar"] == bar, "%s: %s: legend names bar %s, not %s" % (name, where, state["bar"], bar)):
            return
        row = rows[bar]
        want = shortest_texts(shortest_tool, row[1:5])
        got = [state["fields"][f] for f in ("open", "high", "low", "close")]
        check(got == want, "%s: %s: bar %d prices %s, want %s" % (name, where, bar, got, want))
        # Shown as a person reads them: the same number, with the decimals the input has.
        decimals = state["decimals"]
        for f, exact in zip(("open", "high", "low", "close"), want):
            shown = state["fields"]["shown-" + f]
            check(float(shown.replace(",", "")) == float(exact) and
                  (decimals is None or len(shown.partition(".")[2]) == decimals),
                  "%s: %s: bar %d %s shown as %r (exactly %s, %s decimals)" % (name, where, bar, f, shown, exact, decimals))
        check(state["fields"]["time"] == legend_time(row[0]),
              "%s: %s: bar %d time %r, want %r" % (name, where, bar, state["fields"]["time"], legend_time(row[0])))
        # The plots are the values file's last columns, in its order.
        plots = [f for f in state["fields"] if f.startswith("series-")]
        for k, field in enumerate(plots):
            column = len(values[0]) - len(plots) + k
            want = values[bar + 1][column] if column < len(values[bar + 1]) else ""
            check(state["fields"][field] == want, "%s: %s: bar %d %s %r, the values file says %r" % (
                name, where, bar, values[0][column], state["fields"][field], want))

    def x_of(bar, layout, view):
        return layout["left"] + (bar + 0.5 - view["first"]) * layout["pixelsPerBar"]

    # The legend at the middles of given bars; where bars are denser than pixels, the bar whose
    # stretch of the axis the pointer is in.
    for bar in sorted({0, min(1, n - 1), n // 3, n // 2, n - 1}):
        x = x_of(bar, lay, s["view"])
        state = chart.point_at(x, mid_y)
        expected = min(n - 1, int(s["view"]["first"] + (x - lay["left"]) / lay["pixelsPerBar"]))
        expect_bar(expected if lay["pixelsPerBar"] < 1 else bar, state, "pointer at x=%.2f" % x)

    centre = lay["left"] + lay["width"] / 2
    before = chart.state()
    browser.wheel(centre, mid_y, -600)
    zoomed = chart.state()
    span = zoomed["view"]["end"] - zoomed["view"]["first"]
    if n > 4:
        check(span < n, "%s: the wheel narrows the range: %s" % (name, zoomed["view"]))
        # (With a handful of bars the fewest the page shows may still carry every label.)
        check(n < 8 or zoomed["labels"] != before["labels"],
              "%s: the time labels change with the range: %r" % (name, zoomed["labels"]))
        # The bar under the pointer stays there.
        check(abs(zoomed["view"]["first"] + (centre - lay["left"]) / zoomed["layout"]["pixelsPerBar"] -
                  (before["view"]["first"] + (centre - lay["left"]) / lay["pixelsPerBar"])) < 1,
              "%s: zoomed around the pointer: %s" % (name, zoomed["view"]))
        # Zoomed in until bars are wider than pixels, the legend names each exactly.
        for _ in range(40):
            if zoomed["layout"]["pixelsPerBar"] >= 4:
                break
            browser.wheel(centre, mid_y, -600)
            zoomed = chart.state()
        bar = int((zoomed["view"]["first"] + zoomed["view"]["end"]) / 2)
        expect_bar(bar, chart.point_at(x_of(bar, zoomed["layout"], zoomed["view"]), mid_y), "zoomed in")

        browser.drag(centre, mid_y, centre + 200, mid_y)
        panned = chart.state()
        moved = zoomed["view"]["first"] - panned["view"]["first"]
        wanted = min(200 / zoomed["layout"]["pixelsPerBar"], zoomed["view"]["first"])
        check(abs(moved - wanted) < 0.01 * max(1, wanted) + 0.5 and moved > 0,
              "%s: a drag to the right pans back by %.3f bars, not %.3f" % (name, wanted, moved))
        check(abs((panned["view"]["end"] - panned["view"]["first"]) - (zoomed["view"]["end"] - zoomed["view"]["first"]))
              <= 1e-9 * n,
              "%s: a drag keeps the span" % name)

        browser.double_click(centre, mid_y)
        check(chart.state()["view"] == {"first": 0, "end": n}, "%s: a double-click resets" % name)

        # Shift and a drag: the range dragged out (no fewer bars than the page shows at least).
        left, right = lay["left"] + lay["width"] * 0.25, lay["left"] + lay["width"] * 0.5
        browser.drag(left, mid_y, right, mid_y, modifiers=8)
        picked = chart.state()["view"]
        want = [n * 0.25, max(n * 0.5, n * 0.25 + 4)]
        if want[1] > n:
            want = [n - 4, n]
        check(abs(picked["first"] - want[0]) <= max(1, n * 0.002) and abs(picked["end"] - want[1]) <= max(1, n * 0.002),
              "%s: Shift+drag zooms to %s, not %s" % (name, want, picked))
        browser.call("Input.dispatchKeyEvent", {"type": "keyDown", "key": "0", "code": "Digit0", "text": "0",
                                                "windowsVirtualKeyCode": 48})
        browser.frames()
        check(chart.state()["view"] == {"first": 0, "end": n}, "%s: 0 shows everything" % name)
    else:
        check(span == n, "%s: with %d bars there is nothing to narrow: %s" % (name, n, zoomed["view"]))
        browser.drag(centre, mid_y, centre + 200, mid_y)
        check(chart.state()["view"] == {"first": 0, "end": n}, "%s: nothing to pan" % name)
    check(browser.errors() == [], "%s: console errors: %s" % (name, browser.errors()))


def check_axes_follow_the_rule(browser, name, table_tool):
    """The time axis the page draws at every zoom level its zoom key steps through, from the whole
    range to its fewest bars, against the one the charts' C++ makes of the same bars and view."""
    browser.double_click(640, 200)
    times = browser.evaluate("barhostChart.hasTime ? barhostChart.times() : null")
    clock = browser.evaluate("barhostChart.clock") or "-"
    n = browser.evaluate("barhostChart.view().end")
    lines, shown = ["rules"], []
    if times is not None:
        lines.append("times 0 " + " ".join("%d" % t for t in times))
    for _ in range(80):
        axis = browser.evaluate("barhostChart.axis()")
        shown.append(axis)
        lines.append(("time 0 %s" % clock if times is not None else "bars %d" % n) +
                     " %d %d %r" % (axis["first"], axis["end"], axis["pixelsPerBar"]))
        span = browser.evaluate("(v => v.end - v.first)(barhostChart.view())")
        if span <= 4:
            break
        browser.call("Input.dispatchKeyEvent", {"type": "keyDown", "key": "+", "code": "Equal", "text": "+",
                                                "windowsVirtualKeyCode": 187})
        browser.frames()
    run = subprocess.run([table_tool], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    want = run.stdout.splitlines()[1:]
    for axis, cxx in zip(shown, want):
        got = json.dumps({"title": axis["title"], "ticks": axis["ticks"], "days": axis["days"]}, separators=(",", ":"))
        if not check(json.loads(cxx) == json.loads(got), "%s: the page's time axis of bars %d to %d differs from the C++ one:"
                     "\n  C++:  %s\n  page: %s" % (name, axis["first"], axis["end"], cxx, got)):
            break
    check(len(shown) > 5 or n <= 4, "%s: zoomed in %d steps only" % (name, len(shown)))
    print("  the time axis at %d zoom levels as the C++ one" % len(shown), flush=True)
    browser.double_click(640, 200)


def check_shortest(browser, tool):
    """The legend's text of doubles that are hard to write, against the C++ library's."""
    rng = random.Random(11)
    values = [0.1, 0.2 + 0.1, 1e-7, 1e-5, 1e-4, 1e-3, 123456.0, 1e6, 1234567.0, 1e15, 1e16, 1e21, 1e22, 1e23,
              123456789012345680000.0, 9007199254740993.0, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
              -0.0, 0.0, -1.5, 100.0, 100.12, 2229.993213394904, 1 / 3, 2 / 3, 1e100, 1.5e-10, 12e-10, 0.000123,
              float("inf"), float("-inf")]
    values += [rng.uniform(-1e4, 1e4) for _ in range(300)]
    values += [round(rng.uniform(0, 1000), rng.randint(0, 6)) for _ in range(300)]
    bits = ["0x%016x" % struct.unpack("<Q", struct.pack("<d", v))[0] for v in values]
    bits += ["0x%016x" % rng.getrandbits(64) for _ in range(1500)]
    want = shortest_texts(tool, bits)
    got = browser.evaluate("""(() => {
        const bits = %s;
        const view = new DataView(new ArrayBuffer(8));
        return bits.map(b => { view.setBigUint64(0, BigInt(b)); return barhostChart.shortest(view.getFloat64(0)); });
    })()""" % repr(bits))
    wrong = [(b, g, w) for b, g, w in zip(bits, got, want) if g != w]
    check(not wrong, "shortest text differs from the C++ library's for %d doubles, e.g. %s" % (len(wrong), wrong[:5]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--barhost", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--gappy-plugin", required=True, help="a plug-in that leaves gaps and plots NaN")
    parser.add_argument("--shortest", required=True, help="the ShortestTexts tool")
    parser.add_argument("--axis-table", required=True, help="the axis_table tool")
    parser.add_argument("--work", required=True)
    parser.add_argument("--only", help="run the case of this name only")
    args = parser.parse_args()
    chromium = chromium_or_skip()
    if not chromium:
        return SKIP
    os.makedirs(args.work, exist_ok=True)
    with cdp.Browser(chromium) as browser:
        for name, path in cases(args.work):
            if args.only and name != args.only:
                continue
            html = os.path.join(args.work, name + ".html")
            values = os.path.join(args.work, name + "-asi.csv")
            plugin = args.gappy_plugin if name == "gappy" else args.plugin
            run = subprocess.run([args.barhost, "--plugin", plugin, "-q", path, "-o", values, "--chart", html],
                                 capture_output=True, text=True)
            if not check(run.returncode == 0, "%s: barhost failed: %s" % (name, run.stderr)):
                continue
            print("chart", name, flush=True)
            check_chart(browser, name, path, html, values, args.shortest)
            if name in ("daily-weekend", "intraday-offset", "gappy", "million", "far-apart"):
                check_axes_follow_the_rule(browser, name, args.axis_table)
            if name == "intraday-offset":
                check_shortest(browser, args.shortest)
                browser.double_click(640, 100)
                labels = Chart(browser).state()["labels"].split("|")
                # Each session at its first bar, on the input's clock (a UTC clock would start at 14:30).
                check(labels[0] == "4" and "11:00" in labels and "15:00" in labels,
                      "intraday: labels on the input's clock: %r" % labels)
                title = browser.evaluate("document.getElementById('chart').dataset.timeTitle")
                check(title == "time (UTC-05:00)", "intraday: the axis names the clock: %r" % title)
                days = browser.evaluate("document.getElementById('chart').dataset.dayStarts")
                check(days == "78|156", "intraday: a dashed line where each session starts: %r" % days)
                # Two fingers spread from 100 to 300 pixels apart: a third of the bars, around them.
                browser.double_click(640, 200)
                points = lambda spread: [{"x": 650 - spread / 2, "y": 200, "id": 1}, {"x": 650 + spread / 2, "y": 200, "id": 2}]
                browser.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": points(100)})
                for spread in (150, 200, 250, 300):
                    browser.call("Input.dispatchTouchEvent", {"type": "touchMove", "touchPoints": points(spread)})
                browser.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
                browser.frames()
                pinched = Chart(browser).state()["view"]
                check(abs((pinched["end"] - pinched["first"]) - 234 / 3) < 1, "a pinch zooms: %s" % pinched)
                # A pinch on a touchpad: the wheel with the control key.
                browser.double_click(640, 200)
                browser.mouse("mouseWheel", 640, 200, deltaX=0, deltaY=-50, modifiers=2)
                browser.frames()
                pinched = Chart(browser).state()["view"]
                check(pinched["end"] - pinched["first"] < 234 * 0.7, "a touchpad pinch zooms: %s" % pinched)
                # The arrows zoom, and with Shift pan, from the keyboard.
                for key, code, modifiers in (("ArrowUp", 38, 0), ("ArrowRight", 39, 8)):
                    before = Chart(browser).state()["view"]
                    browser.call("Input.dispatchKeyEvent", {"type": "keyDown", "key": key, "code": key,
                                                            "windowsVirtualKeyCode": code, "modifiers": modifiers})
                    browser.frames()
                    after = Chart(browser).state()["view"]
                    if key == "ArrowUp":
                        check(after["end"] - after["first"] < before["end"] - before["first"], "ArrowUp zooms in")
                    else:
                        check(after["first"] > before["first"], "Shift+ArrowRight pans on: %s" % after)
        # A browser without Uint8Array.fromBase64 decodes the data through atob, to the same chart.
        browser.call("Page.addScriptToEvaluateOnNewDocument", {"source": "delete Uint8Array.fromBase64;"})
        for name, path in cases(args.work):
            if name in ("far-apart", "gappy") and (not args.only or name == args.only):
                print("chart", name, "without fromBase64", flush=True)
                check_chart(browser, name + " (atob)", path, os.path.join(args.work, name + ".html"),
                            os.path.join(args.work, name + "-asi.csv"), args.shortest)
                check(browser.evaluate("typeof Uint8Array.fromBase64") == "undefined", "fromBase64 was taken away")
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
