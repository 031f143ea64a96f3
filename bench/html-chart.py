#!/usr/bin/env python3
"""The HTML chart's costs: writing it (against the SVG's), its size, and in headless Chromium the
first paint (from the start of navigation: loading and decoding the file included) and the frames
of a zoom and of a pan, at 1e3, 1e5 and 1e6 bars.

    cmake --preset release && cmake --build --preset release
    /usr/bin/python3 bench/html-chart.py --barhost build/release/barhost/barhost --cpu 9

Every figure is the minimum (write times) or the median (browser times) of --repeat runs, barhost and
the browser pinned to the one processor --cpu names. With --screenshots DIR, also PNGs of the
million-bar chart (light and dark, everything and one day) and of its SVG.
"""
import argparse
import csv
import os
import re
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "chart", "browser"))
import cdp  # noqa: E402


def bars_file(work, n):
    path = os.path.join(work, "bars-%d.csv" % n)
    if not os.path.exists(path):
        with open(path + ".part", "w") as out:
            subprocess.run([sys.executable, os.path.join(ROOT, "barhost", "tools", "synthetic-bars.py"), str(n)],
                           stdout=out, check=True)
        os.replace(path + ".part", path)
    return path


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


def write_times(args, source, chart, pin):
    """Minimum chart stage, write stage and wall time of barhost writing values and this chart."""
    stages = {"chart": [], "write": [], "wall": []}
    for _ in range(args.repeat):
        started = time.perf_counter()
        run = subprocess.run(pin + [args.barhost, "--timings", "-q", "-j", "1", source, "-o", chart + ".csv",
                                    "--chart", chart], capture_output=True, text=True, check=True)
        stages["wall"].append((time.perf_counter() - started) * 1000)
        for stage in ("chart", "write"):
            stages[stage].append(float(re.search(r"^\s+%s\s+([\d.]+) ms" % stage, run.stderr, re.M).group(1)))
    return {k: min(v) for k, v in stages.items()}


def browser_times(browser, page, repeat):
    paints, drawn, zooms, pans = [], [], [], []
    for _ in range(repeat):
        browser.load(page)
        paint = browser.evaluate("new Promise(done => new PerformanceObserver(list => "
                                 "done(list.getEntriesByName('first-contentful-paint')[0].startTime))"
                                 ".observe({type: 'paint', buffered: true}))")
        paints.append(paint)
        drawn.append(browser.evaluate("performance.getEntriesByName('chart-drawn')[0].startTime"))
        # As a user would, the pointer comes a moment after the chart shows.
        time.sleep(0.5)
        layout = browser.evaluate("barhostChart.layout()")
        x, y = layout["left"] + layout["width"] / 2, layout["top"] + 60
        before = browser.evaluate("barhostChart.frames.length")
        for _ in range(5):
            browser.wheel(x, y, -120)
        frames = browser.evaluate("barhostChart.frames")
        zooms += frames[before:]
        before = len(frames)
        browser.drag(x, y, x + 300, y, steps=10)
        pans += browser.evaluate("barhostChart.frames")[before:]
    return {"paint": statistics.median(paints), "drawn": statistics.median(drawn),
            "zoom": statistics.median(zooms), "zoom_max": max(zooms),
            "pan": statistics.median(pans), "pan_max": max(pans)}


def screenshots(args, chromium, pin, work, source):
    os.makedirs(args.screenshots, exist_ok=True)
    page = os.path.join(work, "shots.html")
    svg = os.path.join(work, "shots.svg")
    subprocess.run([args.barhost, "-q", source, "-o", page + ".csv", "--chart", page], check=True)
    subprocess.run([args.barhost, "-q", source, "-o", svg + ".csv", "--chart", svg], check=True)
    # One day of the synthetic minute bars: the 1440 bars of a day in the middle.
    day = 1440 * 347
    for dark in (False, True):
        scheme = "dark" if dark else "light"
        with cdp.Browser(chromium, 1200, 760, dark=dark, launcher=pin) as browser:
            browser.load(page)
            browser.screenshot(os.path.join(args.screenshots, "html-chart-1e6-%s.png" % scheme))
            browser.load(page, fragment="#bars=%d-%d" % (day, day + 1440))
            layout = browser.evaluate("barhostChart.layout()")
            browser.mouse("mouseMoved", layout["left"] + layout["width"] * 0.62, layout["top"] + 120)
            browser.frames()
            browser.screenshot(os.path.join(args.screenshots, "html-chart-1e6-one-day-%s.png" % scheme))
    with cdp.Browser(chromium, 1200, 800, launcher=pin) as browser:
        browser.load(svg)
        browser.screenshot(os.path.join(args.screenshots, "svg-chart-1e6.png"))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--barhost", required=True)
    parser.add_argument("--work", default="/tmp/barhost-html-bench")
    parser.add_argument("--cpu", type=int, help="pin barhost and the browser to this processor")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--sizes", default="1000,100000,1000000")
    parser.add_argument("--screenshots", help="write the README's screenshots here")
    args = parser.parse_args()
    chromium = cdp.find_chromium()
    if not chromium:
        sys.exit("no chromium installed")
    os.makedirs(args.work, exist_ok=True)
    pin = ["taskset", "-c", str(args.cpu)] if args.cpu is not None else []
    print("| bars | HTML | values + prices | SVG | chart stage HTML / SVG | write stage HTML / SVG "
          "| whole run HTML / SVG | first paint | chart drawn | zoom frame (max) | pan frame (max) |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    mb = lambda b: "%.1f MB" % (b / 1e6) if b >= 1e5 else "%.0f kB" % (b / 1e3)
    with cdp.Browser(chromium, 1280, 800, launcher=pin) as browser:
        for n in [int(s) for s in args.sizes.split(",")]:
            source = bars_file(args.work, n)
            page = os.path.join(args.work, "chart-%d.html" % n)
            svg = os.path.join(args.work, "chart-%d.svg" % n)
            html_write = write_times(args, source, page, pin)
            svg_write = write_times(args, source, svg, pin)
            sizes = {"html": os.path.getsize(page), "svg": os.path.getsize(svg),
                     "budget": os.path.getsize(page + ".csv") + price_bytes(source)}
            b = browser_times(browser, page, args.repeat)
            print("| %d | %s | %s | %s | %.1f / %.1f ms | %.1f / %.1f ms | %.0f / %.0f ms | %.0f ms | %.0f ms "
                  "| %.1f (%.1f) ms | %.1f (%.1f) ms |" % (
                      n, mb(sizes["html"]), mb(sizes["budget"]), mb(sizes["svg"]), html_write["chart"],
                      svg_write["chart"], html_write["write"], svg_write["write"], html_write["wall"],
                      svg_write["wall"], b["paint"], b["drawn"], b["zoom"], b["zoom_max"], b["pan"], b["pan_max"]),
                  flush=True)
    if args.screenshots:
        screenshots(args, chromium, pin, args.work, bars_file(args.work, 1000000))


if __name__ == "__main__":
    main()
