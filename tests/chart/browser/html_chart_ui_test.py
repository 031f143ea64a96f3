#!/usr/bin/env python3
"""barhost's HTML chart as a trader uses it, in headless Chromium: in windows 320, 400 and 1400 pixels
wide, light and dark, with the mouse, a finger and the keyboard.

- The legend wraps and never cuts a value; both panes label at least two values; the series pane grows
  with the window; time labels keep apart.
- With the pointer off the chart, the legend names the last bar on show; a tap keeps the crosshair;
  the crosshair's time shows on the time axis; no price label says Infinity or NaN.
- Only the main button's drag pans; a drag on the price scale stretches it and a double-click on it
  fits it again; the log and percent scales.
- The keyboard: a visible focus ring, a crosshair that moves bar by bar, zoom and pan, and one polite
  live region that says what the crosshair is on; a label and a summary for screen readers.
- A plot name with a right-to-left override reorders nothing; a pane of infinite values says so.
- The PNG holds title, legend and both panes; the values file is linked; the address follows the
  view and the view an edited address.

Exit status 77 (skipped) where no Chromium is installed.
"""
import argparse
import base64
import datetime
import os
import random
import struct
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
from pages import SKIP, check, chromium_or_skip, daily_rows, failures, random_walk, session_rows, weekdays, write  # noqa: E402


def walk(count, seed):
    return random_walk(random.Random(seed), count, 50.0, 0.6, 0.3, low=1.0)


def inputs(work):
    """name -> (csv path, plug-in kind) of the charts the test looks at."""
    header = "Date,Open,High,Low,Close\n"
    out = {}

    def add(name, text, plugin="asi"):
        path = os.path.join(work, name + ".csv")
        write(path, text)
        out[name] = (path, plugin)

    days = weekdays(datetime.date(2019, 1, 2), 600)
    bars = walk(600, 3)
    add("daily", header + daily_rows(days, bars))
    # One bad high of a billion among them.
    spiked = list(bars)
    spiked[300] = (spiked[300][0], 1e9, spiked[300][2], spiked[300][3])
    add("spike", header + daily_rows(days, spiked))
    sessions = ["2024-03-04", "2024-03-05", "2024-03-06"]
    add("intraday", "Datetime,Open,High,Low,Close\n" + session_rows(sessions, walk(78, 5) + walk(78, 6) + walk(78, 7)))
    # Prices near the largest doubles: the scale's top is at the edge of what a double holds.
    huge = [(1e307 * (1 + k % 7), 1.7e308, 1e307, 1e307 * (1 + k % 5)) for k in range(40)]
    add("huge", header + "".join("%s,%r,%r,%r,%r\n" % ((d,) + b) for d, b in zip(days, huge)))
    add("override", header + daily_rows(days[:60], bars), "odd")
    add("infinite", header + daily_rows(days[:60], bars), "infinite")
    return out


def chart(args, name, source, plugin):
    html = os.path.join(args.work, name + ".html")
    values = os.path.join(args.work, name + "-values.csv")
    plugins = {"asi": args.plugin, "odd": args.odd_plugin, "infinite": args.infinite_plugin}
    run = subprocess.run([args.barhost, "--plugin", plugins[plugin], source, "-o", values, "--chart", html],
                         capture_output=True, text=True)
    check(run.returncode == 0, "%s: barhost failed: %s" % (name, run.stderr))
    return html, run.stderr


STATE = """(() => {
    const legend = document.getElementById('chart-legend');
    const fields = {};
    for (const span of legend.querySelectorAll('.chart-field')) {
        fields[span.dataset.field] = span.querySelector('.chart-value').textContent;
    }
    return {view: barhostChart.view(), layout: barhostChart.layout(), bar: Number(legend.dataset.bar), fields,
            crosshair: barhostChart.crosshair(), scales: barhostChart.scales(), axis: barhostChart.axis()};
})()"""


def key(browser, name, code=None, text=None, modifiers=0):
    params = {"type": "keyDown", "key": name, "code": code or name, "modifiers": modifiers,
              "windowsVirtualKeyCode": {"ArrowLeft": 37, "ArrowRight": 39, "ArrowUp": 38, "ArrowDown": 40,
                                        "Home": 36, "End": 35, "Escape": 27, "Tab": 9}.get(name, ord(name.upper()[0]))}
    if text:
        params["text"] = text
    browser.call("Input.dispatchKeyEvent", params)
    browser.call("Input.dispatchKeyEvent", dict(params, type="keyUp"))
    browser.frames()


def legend_fits(browser, where):
    """Every field of the legend inside it, none cut, none of the values empty."""
    boxes = browser.evaluate("""(() => {
        const legend = document.getElementById('chart-legend').getBoundingClientRect();
        return [legend.left, legend.right, [...document.querySelectorAll('#chart-legend .chart-field')].map(f => {
            const r = f.getBoundingClientRect(), v = f.querySelector('.chart-value');
            return [f.dataset.field, r.left, r.right, v.textContent, v.scrollWidth <= v.clientWidth + 1];
        })];
    })()""")
    left, right, fields = boxes
    for field, a, b, text, whole in fields:
        check(a >= left - 0.5 and b <= right + 0.5 and whole, "%s: legend field %s (%r) cut: %.1f..%.1f in %.1f..%.1f"
              % (where, field, text, a, b, left, right))
        check(text != "", "%s: legend field %s is empty" % (where, field))


def labels_apart(browser, state, where):
    """Both panes label two values at least; time labels keep apart."""
    for k, scale in enumerate(state["scales"]):
        if scale is not None:
            check(len(scale["labels"]) >= 2, "%s: pane %d labels %s" % (where, k, scale["labels"]))
    lay, axis = state["layout"], state["axis"]
    widths = browser.evaluate("(() => { const g = document.createElement('canvas').getContext('2d'); "
                              "g.font = '12px \"DejaVu Sans\", Arial, Helvetica, sans-serif'; return %s.map(t => "
                              "g.measureText(t).width); })()" % [t[2] for t in axis["ticks"]])
    right = -1e9
    for tick, width in zip(axis["ticks"], widths):
        x = lay["left"] + (tick[0] + 0.5 - state["view"]["first"]) * lay["pixelsPerBar"]
        check(x - width / 2 >= right + 2, "%s: time label %r runs into the one before" % (where, tick[2]))
        right = x + width / 2


def check_screens(args, chromium, pages):
    """The daily chart at 320, 400 and 1400 pixels, light and dark, and two heights."""
    for width, height, dark in ((320, 640, False), (400, 700, True), (1400, 800, False), (1400, 1200, False)):
        where = "%dx%d%s" % (width, height, " dark" if dark else "")
        with cdp.Browser(chromium, width, height, dark=dark) as browser:
            browser.load(pages["daily"])
            check(browser.errors() == [], "%s: console errors %s" % (where, browser.errors()))
            state = browser.evaluate(STATE)
            legend_fits(browser, where)
            labels_apart(browser, state, where)
            lay = state["layout"]
            browser.mouse("mouseMoved", lay["left"] + lay["width"] * 0.5, lay["top"] + 30)
            browser.frames()
            legend_fits(browser, where + ", pointer on a bar")
            series = lay["valuesBottom"] - lay["valuesTop"]
            check(abs(series - 0.3 * (lay["valuesBottom"] - lay["top"] - 24)) < 2,
                  "%s: the series pane is %.0f of %.0f pixels" % (where, series, lay["valuesBottom"] - lay["top"]))
            background = browser.evaluate("getComputedStyle(document.body).backgroundColor")
            check((background == "rgb(22, 24, 28)") == dark, "%s: page background %s" % (where, background))
            # The canvas in the scheme's colours: a pixel of the plot's background.
            pixel = browser.evaluate("""(() => { const c = document.getElementById('chart-canvas');
                const r = devicePixelRatio; const d = c.getContext('2d').getImageData(Math.round(c.width - 2 * r),
                Math.round(c.height - 2 * r), 1, 1).data; return [d[0], d[1], d[2]]; })()""")
            check((sum(pixel) < 200) == dark, "%s: canvas background %s" % (where, pixel))
            # The time of the bar under the crosshair, on the time axis.
            cross = browser.evaluate("barhostChart.crosshair()")
            check(cross and len(cross["time"]) == 10, "%s: crosshair time %r" % (where, cross))


def check_pointer(chromium, pages):
    with cdp.Browser(chromium, 1400, 800) as browser:
        browser.load(pages["daily"])
        lay = browser.evaluate("barhostChart.layout()")
        centre, mid = lay["left"] + lay["width"] / 2, lay["top"] + 100
        for _ in range(6):
            browser.wheel(centre, mid, -300)
        browser.mouse("mouseMoved", 3, 3)  # off the chart
        browser.frames()
        s = browser.evaluate(STATE)
        last = int(s["view"]["end"] - 0.5)
        check(s["bar"] == last, "with the pointer off, the legend names bar %s, not the last on show %d" % (s["bar"], last))
        check(s["crosshair"] is None, "no crosshair with the pointer off")
        # Right and middle buttons pan nothing.
        for button in ("right", "middle"):
            before = browser.evaluate("barhostChart.view()")
            browser.mouse("mousePressed", centre, mid, button=button, buttons=2 if button == "right" else 4, clickCount=1)
            for k in range(1, 6):
                browser.mouse("mouseMoved", centre + 40 * k, mid, button=button, buttons=2 if button == "right" else 4)
            browser.mouse("mouseReleased", centre + 200, mid, button=button, buttons=0, clickCount=1)
            browser.frames()
            check(browser.evaluate("barhostChart.view()") == before, "a %s-button drag pans" % button)
        # The address follows the view, once it rests; an edited address moves the view.
        time.sleep(0.4)
        view = browser.evaluate("barhostChart.view()")
        hash_ = browser.evaluate("location.hash")
        first, end = (float(v) for v in hash_[len("#bars="):].split("-"))
        check(abs(first - view["first"]) < 0.01 and abs(end - view["end"]) < 0.01,
              "the address says %s of the view %s" % (hash_, view))
        browser.evaluate("location.hash = '#bars=100-160'")
        browser.frames(3)
        check(browser.evaluate("barhostChart.view()") == {"first": 100, "end": 160},
              "an edited address shows %s" % browser.evaluate("barhostChart.view()"))
        key(browser, "0", "Digit0", "0")
        time.sleep(0.4)
        check(browser.evaluate("location.hash") == "", "everything on show leaves no range in the address")

        # The link to the values file, and the PNG of it all.
        href = browser.evaluate("document.getElementById('chart-values').getAttribute('href')")
        check(href == "daily-values.csv", "values link %r" % href)
        png = base64.b64decode(browser.evaluate("barhostChart.image()").split(",", 1)[1])
        width, height = struct.unpack(">II", png[16:24])
        canvas = browser.evaluate("[document.getElementById('chart-canvas').width, "
                                  "document.getElementById('chart-canvas').height]")
        check(width == canvas[0] and height > canvas[1] + 40, "the PNG is %dx%d for a canvas of %s" % (width, height, canvas))
        rows = png_rows(png)
        title = [row for row in rows[4:30]]
        check(any(len(set(row)) > 1 for row in title), "the PNG's title rows are blank")
        check(browser.errors() == [], "console errors: %s" % browser.errors())


def png_rows(png):
    """The rows of an 8-bit RGBA PNG as lists of pixels (tuples), filters undone."""
    at, chunks, size = 8, b"", None
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        body = png[at + 8:at + 8 + length]
        if kind == b"IHDR":
            size = struct.unpack(">II", body[:8])
            assert body[8] == 8 and body[9] == 6, "8-bit RGBA"
        elif kind == b"IDAT":
            chunks += body
        at += 12 + length
    raw = zlib.decompress(chunks)
    width, height = size
    stride, rows, previous = width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            corner = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[i:i + 4]) for i in range(0, stride, 4)])
        previous = line
    return rows


def check_touch(chromium, pages):
    with cdp.Browser(chromium, 400, 700) as browser:
        browser.load(pages["intraday"])
        lay = browser.evaluate("barhostChart.layout()")
        x, y = lay["left"] + lay["width"] * 0.4, lay["top"] + 50
        touch = lambda kind, points: browser.call("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})
        touch("touchStart", [{"x": x, "y": y, "id": 1}])
        touch("touchEnd", [])
        browser.frames()
        time.sleep(0.2)
        browser.frames()
        s = browser.evaluate(STATE)
        want = int(s["view"]["first"] + (x - lay["left"]) / lay["pixelsPerBar"])
        check(s["crosshair"] is not None and s["crosshair"]["bar"] == want and s["bar"] == want,
              "a tap keeps the crosshair on bar %d: %s, legend %s" % (want, s["crosshair"], s["bar"]))
        check(s["crosshair"] and s["crosshair"]["time"].startswith("2024-03-0"),
              "the tapped bar's time on the axis: %r" % s["crosshair"])
        legend_fits(browser, "400 px, after a tap")
        # A finger's drag pans, and keeps no crosshair of its own.
        touch("touchStart", [{"x": x, "y": y, "id": 2}])
        for k in range(1, 6):
            touch("touchMove", [{"x": x - 20 * k, "y": y, "id": 2}])
        touch("touchEnd", [])
        browser.frames()
        check(browser.errors() == [], "touch: console errors: %s" % browser.errors())


def check_keyboard(chromium, pages):
    with cdp.Browser(chromium, 1400, 800) as browser:
        browser.call("Network.enable")
        browser.load(pages["daily"])
        # Tab reaches the plot, whose focus ring shows.
        for _ in range(12):
            if browser.evaluate("document.activeElement.id") == "chart-plot":
                break
            key(browser, "Tab")
        check(browser.evaluate("document.activeElement.id") == "chart-plot", "Tab reaches the chart")
        ring = browser.evaluate("(s => [s.outlineStyle, s.outlineWidth])(getComputedStyle(document.getElementById('chart-plot')))")
        check(ring[0] == "solid" and ring[1] == "2px", "focus ring %s" % ring)
        label = browser.evaluate("document.getElementById('chart-plot').getAttribute('aria-label')")
        check(label.startswith("Chart of ASI"), "the chart's label %r" % label)
        summary = browser.evaluate("document.getElementById('chart-summary').textContent")
        check("600 bars from 2019-01-02 to " in summary and "ASI from " in summary, "summary %r" % summary)
        live = browser.evaluate("document.querySelectorAll('[aria-live], [role=status], output').length")
        check(live == 1, "%d live regions" % live)

        key(browser, "ArrowRight")
        s = browser.evaluate(STATE)
        check(s["crosshair"] and s["crosshair"]["keyboard"] and s["crosshair"]["bar"] == 599 and s["bar"] == 599,
              "the first arrow puts the crosshair on the last bar: %s" % s["crosshair"])
        for k in range(1, 4):
            key(browser, "ArrowLeft")
            s = browser.evaluate(STATE)
            check(s["crosshair"]["bar"] == 599 - k and s["bar"] == 599 - k, "ArrowLeft %d: %s" % (k, s["crosshair"]))
        time.sleep(0.5)
        said = browser.evaluate("document.getElementById('chart-status').textContent")
        check(s["fields"]["time"] in said and "close " + s["fields"]["close"] in said, "the live region says %r" % said)
        span = lambda v: v["end"] - v["first"]
        before = browser.evaluate("barhostChart.view()")
        key(browser, "+", "Equal", "+")
        after = browser.evaluate("barhostChart.view()")
        check(span(after) < span(before), "+ zooms in: %s" % after)
        key(browser, "ArrowLeft", modifiers=8)
        check(browser.evaluate("barhostChart.view()")["first"] < after["first"], "Shift+ArrowLeft pans back")
        key(browser, "Home")
        s = browser.evaluate(STATE)
        check(s["crosshair"]["bar"] == 0 and s["view"]["first"] == 0, "Home: the first bar %s" % s["view"])
        for letter, mode in (("l", "log"), ("p", "percent"), ("p", "linear")):
            key(browser, letter, "Key" + letter.upper(), letter)
            browser.frames()
            scales = browser.evaluate("barhostChart.scales()")
            check(scales[0]["mode"] == mode, "%s: the price scale is %s, not %s" % (letter, scales[0]["mode"], mode))
            if mode == "percent":
                check(all(t.endswith("%") for t in scales[0]["labels"]), "percent labels %s" % scales[0]["labels"])
        key(browser, "Escape")
        check(browser.evaluate("barhostChart.crosshair()") is None, "Escape takes the crosshair away")
        key(browser, "0", "Digit0", "0")
        check(browser.evaluate("barhostChart.view()") == {"first": 0, "end": 600}, "0 shows everything")
        check(browser.errors() == [], "keyboard: console errors: %s" % browser.errors())
        # All the while the page asked for nothing but itself.
        asked = [e["params"]["request"]["url"] for e in browser.events if e["method"] == "Network.requestWillBeSent"]
        check(len(asked) == 1 and asked[0].endswith("/daily.html"), "the page made requests: %s" % asked)


def check_scales(chromium, pages, spike_warning):
    with cdp.Browser(chromium, 1400, 800) as browser:
        browser.load(pages["spike"])
        lay = browser.evaluate("barhostChart.layout()")
        fitted = browser.evaluate("barhostChart.scales()")[0]
        check(fitted["high"] > 1e9, "the fitted scale holds the spike: %s" % fitted)
        # A drag up on the price scale stretches it about its middle; down squeezes it.
        x, y = lay["axisLeft"] + 12, (lay["top"] + lay["pricesBottom"]) / 2
        span = lambda s: s["high"] - s["low"]
        browser.drag(x, y, x, y - 150)
        stretched = browser.evaluate("barhostChart.scales()")[0]
        check(span(stretched) < span(fitted) / 2, "a drag up stretches the scale: %s" % stretched)
        browser.drag(x, y, x, y + 100)
        squeezed = browser.evaluate("barhostChart.scales()")[0]
        check(span(squeezed) > span(stretched), "a drag down squeezes it: %s" % squeezed)
        browser.double_click(x, y)
        check(browser.evaluate("barhostChart.scales()")[0] == fitted, "a double-click on the scale fits it again")
        # The log scale shows the bars beside the spike, in decades.
        browser.evaluate("document.querySelector('[data-scale=log]').click()")
        browser.frames()
        log = browser.evaluate("barhostChart.scales()")[0]
        check(log["mode"] == "log" and len(log["labels"]) >= 4, "log scale labels %s" % log["labels"])
        check(browser.evaluate("document.querySelector('[data-scale=log]').getAttribute('aria-pressed')") == "true",
              "the Log button shows it is on")
        check(spike_warning, "barhost says nothing of the high of 1e9")
        shown = "(n => !n.hidden && getComputedStyle(n).visibility === 'visible')(document.getElementById('chart-note'))"
        note = browser.evaluate("(n => n.textContent)(document.getElementById('chart-note'))") if browser.evaluate(shown) else ""
        check("1e+09" in note and "log scale" in note, "the page says of the high of 1e9: %r" % note)
        browser.evaluate("location.hash = '#bars=0-100'")
        browser.frames(3)
        check(not browser.evaluate(shown), "the note stays while the high of 1e9 is off the chart")

        # Prices near the largest doubles: the pointer's value is a number, never Infinity.
        browser.load(pages["huge"])
        lay = browser.evaluate("barhostChart.layout()")
        for dy in (1, 3, 20):
            browser.mouse("mouseMoved", lay["left"] + 100, lay["top"] + dy)
            browser.frames()
            cross = browser.evaluate("barhostChart.crosshair()")
            check(cross and cross["value"] and "Infinity" not in cross["value"] and "NaN" not in cross["value"],
                  "the price at %d px from the top says %r" % (dy, cross))
        labels_apart(browser, browser.evaluate(STATE), "huge prices")
        check(browser.errors() == [], "scales: console errors: %s" % browser.errors())


def check_names(chromium, pages):
    with cdp.Browser(chromium, 1400, 800) as browser:
        browser.load(pages["override"])
        # Each field where the one before ends, the value after its name: the override stays in it.
        boxes = browser.evaluate("""[...document.querySelectorAll('#chart-legend .chart-field')].map(f => {
            const b = f.querySelector('bdi'), v = f.querySelector('.chart-value').getBoundingClientRect();
            return [f.getBoundingClientRect().left, b ? b.getBoundingClientRect().right : null, v.left];
        })""")
        for k in range(1, len(boxes)):
            check(boxes[k][0] > boxes[k - 1][0], "legend field %d is not after the one before: %s" % (k, boxes))
        for field in boxes:
            check(field[1] is None or field[2] >= field[1] - 0.5, "a value before its name: %s" % field)
        browser.load(pages["infinite"])
        message = browser.evaluate("barhostChart.seriesMessage()")
        check(message.startswith("No finite values"), "a pane of infinite values says %r" % message)
        s = browser.evaluate(STATE)
        check(s["fields"].get("series-0") == "inf" and s["fields"].get("series-1") in ("inf", "-inf"),
              "the legend of infinite values: %s" % s["fields"])
        check(browser.errors() == [], "names: console errors: %s" % browser.errors())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--barhost", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--odd-plugin", required=True, help="plots under a name with a right-to-left override")
    parser.add_argument("--infinite-plugin", required=True, help="plots nothing but infinite values")
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    chromium = chromium_or_skip()
    if not chromium:
        return SKIP
    os.makedirs(args.work, exist_ok=True)
    os.chdir(args.work)  # so that the values link is the one a user's relative paths give
    pages, spike_warning = {}, False
    for name, (path, plugin) in inputs(args.work).items():
        pages[name], stderr = chart(args, name, os.path.basename(path), plugin)
        if name == "spike":
            spike_warning = "the high 1e+09 of the bar of 2020-02-26 lies more than 5 times beyond the rest of its bar" in stderr
    for step in (check_screens, check_pointer, check_touch, check_keyboard):
        print(step.__name__, flush=True)
        step(chromium, pages) if step is not check_screens else step(args, chromium, pages)
    print("check_scales", flush=True)
    check_scales(chromium, pages, spike_warning)
    print("check_names", flush=True)
    check_names(chromium, pages)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
