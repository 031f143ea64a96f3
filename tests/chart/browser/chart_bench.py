#!/usr/bin/env python3
"""The HTML chart in headless Chromium, one barhost against another, interleaved so that the machine's
load falls on both alike: per size of synthetic one-minute bars (barhost/tools/synthetic-bars.py), the
page's bytes per bar, the first chart drawn from the start of navigation (the page's "chart-drawn"
mark: reading, parsing, decoding and the first drawing), and the frames of a zoom (five wheel steps in
from the whole range, half a second after the load, as a user's would come) and of a pan (a drag of
ten steps), each frame the page's own drawing time ("chart-frame").

    /usr/bin/python3 tests/chart/browser/chart_bench.py --barhost build/release/barhost/barhost \\
        --against /tmp/old/barhost --cpu 12 --sizes 1000000,3000000 --repeat 5

Prints the median of the first-chart times and the median and largest frame, with the load average
before and after. Not a test: nothing here passes or fails.
"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
from pages import chart, synthetic_bars  # noqa: E402


def page(barhost, name, source, work):
    html = os.path.join(work, "%s.html" % name)
    chart(barhost, source, html, "-q").check_returncode()
    return html


def one_run(browser, html):
    browser.load(html)
    drawn = browser.evaluate("performance.getEntriesByName('chart-drawn')[0].startTime")
    time.sleep(0.5)
    layout = browser.evaluate("barhostChart.layout()")
    x, y = layout["left"] + layout["width"] / 2, layout["top"] + 60
    before = browser.evaluate("barhostChart.frames.length")
    for _ in range(5):
        browser.wheel(x, y, -120)
    frames = browser.evaluate("barhostChart.frames")
    zooms = frames[before:]
    browser.drag(x, y, x + 300, y, steps=10)
    pans = browser.evaluate("barhostChart.frames")[len(frames):]
    return drawn, zooms, pans


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--barhost", required=True, help="the barhost measured")
    parser.add_argument("--against", help="a barhost to compare with, run in turn with the first")
    parser.add_argument("--cpu", type=int, help="pin the browser to this processor")
    parser.add_argument("--sizes", default="1000000,3000000")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--work", default="/tmp/barhost-chart-bench")
    args = parser.parse_args()
    chromium = cdp.find_chromium()
    if not chromium:
        sys.exit("no chromium installed")
    os.makedirs(args.work, exist_ok=True)
    pin = ["taskset", "-c", str(args.cpu)] if args.cpu is not None else []
    variants = [("this", args.barhost)] + ([("against", args.against)] if args.against else [])
    print("load average before: %.2f %.2f %.2f" % os.getloadavg())
    with cdp.Browser(chromium, 1280, 800, launcher=pin) as browser:
        for n in [int(s) for s in args.sizes.split(",")]:
            source = synthetic_bars(args.work, n)
            pages = {name: page(binary, "%s-%d" % (name, n), source, args.work) for name, binary in variants}
            results = {name: {"drawn": [], "zoom": [], "pan": []} for name, _ in variants}
            for _ in range(args.repeat):
                for name, _ in variants:
                    drawn, zooms, pans = one_run(browser, pages[name])
                    results[name]["drawn"].append(drawn)
                    results[name]["zoom"] += zooms
                    results[name]["pan"] += pans
            for name, _ in variants:
                r = results[name]
                print("%s, %d bars: %.1f bytes per bar, first chart %.0f ms (median of %d; %s), zoom frame %.1f ms "
                      "(largest %.1f), pan frame %.1f ms (largest %.1f)" % (
                          name, n, os.path.getsize(pages[name]) / n, statistics.median(r["drawn"]), len(r["drawn"]),
                          " ".join("%.0f" % d for d in r["drawn"]), statistics.median(r["zoom"]), max(r["zoom"]),
                          statistics.median(r["pan"]), max(r["pan"])), flush=True)
    print("load average after: %.2f %.2f %.2f" % os.getloadavg())


if __name__ == "__main__":
    main()
