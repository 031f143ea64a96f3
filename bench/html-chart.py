#!/usr/bin/env python3
"""The HTML chart's costs, per size of synthetic one-minute bars (barhost/tools/synthetic-bars.py):
writing it (barhost's chart and write stages and the whole run, against the SVG's), its size (bytes
per bar, against the values CSV plus the prices' text), and in headless Chromium the first paint and
the first chart drawn from the start of navigation (the page's "chart-drawn" mark: reading, parsing,
decoding and the first drawing), and the frames of a zoom (five wheel steps in from the whole range,
half a second after the load, as a user's would come) and of a pan (a drag of ten steps), each frame
the page's own drawing time ("chart-frame"). With --against, the same for another barhost, run in
turn with the first in every repetition, so that the machine's load falls on both alike.

    cmake --workflow --preset release
    /usr/bin/python3 bench/html-chart.py --barhost build/release/barhost/barhost --cpu 12
    /usr/bin/python3 bench/html-chart.py --barhost build/release/barhost/barhost --against OLD/barhost \\
        --cpu 12 --sizes 1000000,3000000 --repeat 9

Write times are the fastest of --repeat runs, browser times the median (and the largest frame), with
the load average before and after. Not a test: nothing here passes or fails.
"""
import argparse
import csv
import math
import os
import re
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "chart", "browser"))
import cdp  # noqa: E402
from pages import synthetic_bars  # noqa: E402


def price_bytes(path):
    """The text of the input's four prices, a separator each."""
    total = 0
    with open(path, newline="") as f:
        reader = csv.reader(f)
        header = next(reader)
        columns = [header.index(c) for c in ("Open", "High", "Low", "Close")]
        for row in reader:
            total += sum(len(row[c]) + 1 for c in columns)
    return total


def write_once(barhost, source, chart, pin):
    """barhost's chart stage, write stage and wall time, in ms, writing values and this chart."""
    started = time.perf_counter()
    run = subprocess.run(pin + [barhost, "--timings", "-q", "-j", "1", source, "-o", chart + ".csv", "--chart", chart],
                         capture_output=True, text=True, check=True)
    wall = (time.perf_counter() - started) * 1000
    stage = lambda name: re.search(r"^\s+%s\s+([\d.]+) ms" % name, run.stderr, re.M)
    return {"chart": float(stage("chart").group(1)) if stage("chart") else math.nan,
            "write": float(stage("write").group(1)) if stage("write") else math.nan, "wall": wall}


def browse_once(browser, page):
    """The first paint, the first chart drawn, and the frames of a zoom and of a pan, in ms."""
    browser.load(page)
    paint = browser.evaluate("new Promise(done => new PerformanceObserver(list => "
                             "done(list.getEntriesByName('first-contentful-paint')[0].startTime))"
                             ".observe({type: 'paint', buffered: true}))")
    drawn = browser.evaluate("performance.getEntriesByName('chart-drawn')[0].startTime")
    # As a user would, the pointer comes a moment after the chart shows.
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
    return paint, drawn, zooms, pans


def measure(args, browser, variants, n, pin):
    """name -> figures of each barhost on n bars, the repetitions of all of them interleaved."""
    source = synthetic_bars(args.work, n)
    runs = {name: {"html": [], "svg": [], "paint": [], "drawn": [], "zoom": [], "pan": []} for name, _ in variants}
    for _ in range(args.repeat):
        for name, barhost in variants:
            page = os.path.join(args.work, "%s-%d.html" % (name, n))
            svg = os.path.join(args.work, "%s-%d.svg" % (name, n))
            r = runs[name]
            r["html"].append(write_once(barhost, source, page, pin))
            r["svg"].append(write_once(barhost, source, svg, pin))
            paint, drawn, zooms, pans = browse_once(browser, page)
            r["paint"].append(paint)
            r["drawn"].append(drawn)
            r["zoom"] += zooms
            r["pan"] += pans
    prices = price_bytes(source)
    figures = {}
    for name, _ in variants:
        r = runs[name]
        page = os.path.join(args.work, "%s-%d.html" % (name, n))
        fastest = lambda kind, stage: min(w[stage] for w in r[kind])
        figures[name] = {
            "html": os.path.getsize(page), "svg": os.path.getsize(os.path.join(args.work, "%s-%d.svg" % (name, n))),
            "budget": os.path.getsize(page + ".csv") + prices,
            "write": {(kind, stage): fastest(kind, stage) for kind in ("html", "svg") for stage in ("chart", "write", "wall")},
            "paint": statistics.median(r["paint"]), "drawn": statistics.median(r["drawn"]),
            "zoom": statistics.median(r["zoom"]), "zoom_max": max(r["zoom"]),
            "pan": statistics.median(r["pan"]), "pan_max": max(r["pan"])}
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--barhost", required=True, help="the barhost measured")
    parser.add_argument("--against", help="a barhost to compare with, run in turn with the first")
    parser.add_argument("--cpu", type=int, help="pin barhost and the browser to this processor")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--sizes", default="1000,100000,1000000")
    parser.add_argument("--work", default="/tmp/barhost-html-bench")
    args = parser.parse_args()
    chromium = cdp.find_chromium()
    if not chromium:
        sys.exit("no chromium installed")
    os.makedirs(args.work, exist_ok=True)
    pin = ["taskset", "-c", str(args.cpu)] if args.cpu is not None else []
    variants = [("this", args.barhost)] + ([("against", args.against)] if args.against else [])
    print("load average before: %.2f %.2f %.2f" % os.getloadavg())
    print("| barhost | bars | HTML | bytes a bar | values + prices | SVG | chart stage HTML / SVG "
          "| write stage HTML / SVG | whole run HTML / SVG | first paint | chart drawn | zoom frame (max) "
          "| pan frame (max) |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    mb = lambda b: "%.1f MB" % (b / 1e6) if b >= 1e5 else "%.0f kB" % (b / 1e3)
    with cdp.Browser(chromium, 1280, 800, launcher=pin) as browser:
        for n in [int(s) for s in args.sizes.split(",")]:
            for name, f in measure(args, browser, variants, n, pin).items():
                w = f["write"]
                print("| %s | %d | %s | %.1f | %s | %s | %.1f / %.1f ms | %.1f / %.1f ms | %.0f / %.0f ms | %.0f ms "
                      "| %.0f ms | %.1f (%.1f) ms | %.1f (%.1f) ms |" % (
                          name, n, mb(f["html"]), f["html"] / n, mb(f["budget"]), mb(f["svg"]), w["html", "chart"],
                          w["svg", "chart"], w["html", "write"], w["svg", "write"], w["html", "wall"],
                          w["svg", "wall"], f["paint"], f["drawn"], f["zoom"], f["zoom_max"], f["pan"],
                          f["pan_max"]), flush=True)
    print("load average after: %.2f %.2f %.2f" % os.getloadavg())


if __name__ == "__main__":
    main()
