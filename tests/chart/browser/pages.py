"""What the chart's browser tests, screenshots and benchmark share: inputs written as CSV, charts made
by barhost, and the failures a test keeps."""
import datetime
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
SKIP = 77  # the exit status of a test skipped (no Chromium)

failures = []


def check(condition, what):
    """Keeps what failed, and says it; the condition back."""
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return condition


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
