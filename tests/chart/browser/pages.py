"""What the chart's browser tests, screenshots and benchmark share: inputs written as CSV, charts made
by barhost, and the failures a test keeps."""
import datetime
import math
import os
import subprocess
import sys

import cdp

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
SKIP = 77  # the exit status of a test skipped (no Chromium)

failures = []


def check(condition, what):
    """Keeps what failed, and says it; the condition back."""
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return condition


def chromium_or_skip():
    """The Chromium the tests drive (BARHOST_CHROMIUM, or the one installed); None, said, where there is
    none."""
    chromium = os.environ.get("BARHOST_CHROMIUM") or cdp.find_chromium()
    if not chromium:
        print("skipped: no chromium installed (.ci/install-deps installs it)")
    return chromium


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="") as out:
        out.write(text)


def weekdays(start, count):
    """count weekdays from the date start on, as ISO dates."""
    day, out = start, []
    while len(out) < count:
        if day.weekday() < 5:
            out.append(day.isoformat())
        day += datetime.timedelta(days=1)
    return out


def daily_rows(dates, prices):
    return "".join("%s,%s,%s,%s,%s\n" % ((d,) + tuple(p)) for d, p in zip(dates, prices))


def random_walk(rng, count, start, step, wick, low=-math.inf, high=math.inf, fixed_wick=False):
    """count bars (open, high, low, close) in cents of a walk from start: each opens at the close before
    it and closes up to step away, kept between low and high; its high and low lie beyond the body by
    up to wick at random, or by wick itself with fixed_wick."""
    price, bars = start, []
    beyond = (lambda: wick) if fixed_wick else (lambda: rng.uniform(0, wick))
    for _ in range(count):
        o = round(price, 2)
        c = round(min(high, max(low, o + rng.uniform(-step, step))), 2)
        bars.append((o, round(max(o, c) + beyond(), 2), round(min(o, c) - beyond(), 2), c))
        price = c
    return bars


def session_rows(days, bars):
    """Rows of five-minute bars from 09:30 at UTC-05:00, as many on each of the days (78 fill a session
    to 16:00)."""
    per_day, rows = len(bars) // len(days), []
    for i, bar in enumerate(bars):
        minute = 9 * 60 + 30 + 5 * (i % per_day)
        rows.append("%sT%02d:%02d:00-05:00,%s,%s,%s,%s\n" % ((days[i // per_day], minute // 60, minute % 60) + tuple(bar)))
    return "".join(rows)


def synthetic_bars(work, n):
    """n of barhost/tools/synthetic-bars.py's one-minute bars, written once into work."""
    path = os.path.join(work, "bars-%d.csv" % n)
    if not os.path.exists(path):
        with open(path + ".part", "w") as out:
            subprocess.run([sys.executable, os.path.join(ROOT, "barhost", "tools", "synthetic-bars.py"), str(n)],
                           stdout=out, check=True)
        os.replace(path + ".part", path)
    return path


def chart(barhost, source, html, *options):
    """barhost's chart of source at html, the values beside it; the run."""
    return subprocess.run([barhost, *options, source, "-o", html + ".csv", "--chart", html], capture_output=True,
                          text=True)
