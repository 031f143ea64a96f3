#!/usr/bin/env python3
"""Screenshots of barhost's charts, for looking at them: the sample data's SVG and HTML charts, a
million one-minute bars (everything, and one day of them, zoomed into with #bars=), and the SVG of
that one day alone. Light, and dark for the HTML page; and the page at 320 and 400 px wide.

    /usr/bin/python3 tests/chart/browser/screenshots.py --barhost build/debug/barhost/barhost --out DIR \\
        [--readme barhost/docs]

The million bars are barhost/tools/synthetic-bars.py's, written once into --work.
"""
import argparse
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
from pages import ROOT, synthetic_bars  # noqa: E402
from pages import chart as make_chart  # noqa: E402

# The 1440 bars of one day in the middle of the million.
DAY = 1440 * 347


def one_day(work, source):
    path = os.path.join(work, "one-day.csv")
    with open(source) as f, open(path, "w") as out:
        lines = f.readlines()
        out.write(lines[0])
        out.writelines(lines[1 + DAY:1 + DAY + 1440])
    return path


def chart(barhost, source, page):
    make_chart(barhost, source, page, "-q").check_returncode()
    return page


def shot(chromium, page, path, width=1200, height=760, dark=False, fragment="", point=None):
    with cdp.Browser(chromium, width, height, dark=dark) as browser:
        browser.load(page, fragment=fragment)
        if point:
            layout = browser.evaluate("barhostChart.layout()")
            browser.mouse("mouseMoved", layout["left"] + layout["width"] * point[0], layout["top"] + point[1])
            browser.frames()
        browser.screenshot(path)
    print(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--barhost", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--work", default="/tmp/barhost-chart-shots")
    parser.add_argument("--readme", help="also copy the barhost README's pictures into this folder")
    args = parser.parse_args()
    chromium = cdp.find_chromium()
    if not chromium:
        sys.exit("no chromium installed")
    os.makedirs(args.out, exist_ok=True)
    os.makedirs(args.work, exist_ok=True)
    out = lambda name: os.path.join(args.out, name)
    work = lambda name: os.path.join(args.work, name)

    sample = os.path.join(ROOT, "data", "ttrc.csv")
    shot(chromium, chart(args.barhost, sample, work("sample.svg")), out("sample-svg.png"), 1200, 800)
    page = chart(args.barhost, sample, work("sample.html"))
    shot(chromium, page, out("sample-html.png"), point=(0.62, 120))
    shot(chromium, page, out("sample-html-dark.png"), dark=True, point=(0.62, 120))
    for width in (320, 400):
        shot(chromium, page, out("sample-html-%d.png" % width), width, 640, point=(0.5, 120))

    source = synthetic_bars(args.work, 1000000)
    page = chart(args.barhost, source, work("million.html"))
    shot(chromium, page, out("million-html.png"))
    shot(chromium, page, out("million-html-dark.png"), dark=True)
    shot(chromium, page, out("million-one-day-html.png"), fragment="#bars=%d-%d" % (DAY, DAY + 1440),
         point=(0.62, 120))
    shot(chromium, page, out("million-one-day-html-dark.png"), dark=True,
         fragment="#bars=%d-%d" % (DAY, DAY + 1440), point=(0.62, 120))
    shot(chromium, chart(args.barhost, source, work("million.svg")), out("million-svg.png"), 1200, 800)
    shot(chromium, chart(args.barhost, one_day(args.work, source), work("one-day.svg")), out("one-day-svg.png"),
         1200, 800)
    if args.readme:
        for shown, kept in (("million-svg", "svg-chart-1e6"), ("million-html", "html-chart-1e6-light"),
                            ("million-html-dark", "html-chart-1e6-dark"),
                            ("million-one-day-html", "html-chart-1e6-one-day-light"),
                            ("million-one-day-html-dark", "html-chart-1e6-one-day-dark"),
                            ("sample-html-320", "html-chart-sample-320")):
            shutil.copyfile(out(shown + ".png"), os.path.join(args.readme, kept + ".png"))


if __name__ == "__main__":
    main()
