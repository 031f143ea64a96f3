#!/usr/bin/env python3
"""What running the plug-in in a watched worker process costs: barhost with its supervisor against
barhost run in one process (BARHOST_UNSUPERVISED=1, the program as it was before the supervisor),
alternating, best of N.

  - the whole batch run on a large file (-o FILE), wall-clock seconds;
  - a live bar's round trip under --follow through a pipe: a bar's line written after a history,
    until its row is read back (median and largest of the live bars).

Usage: isolation-bench.py BARHOST INPUT.csv [--rounds 3] [--live 1000] [--history 100000]
Pin it yourself (taskset -c 12 ...) and state the load average with the figures.
"""
import argparse
import os
import select
import statistics
import subprocess
import sys
import tempfile
import time


def env(supervised):
    e = dict(os.environ)
    e.pop("BARHOST_UNSUPERVISED", None)
    if not supervised:
        e["BARHOST_UNSUPERVISED"] = "1"
    return e


def batch(barhost, path, out, supervised):
    start = time.perf_counter()
    subprocess.run([barhost, "-q", path, "-o", out], check=True, env=env(supervised))
    return time.perf_counter() - start


def live(barhost, history, bars, supervised):
    child = subprocess.Popen([barhost, "--follow", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             env=env(supervised), bufsize=0)
    out = child.stdout.fileno()
    seen = 0
    pending = b""

    def rows_until(count):
        nonlocal seen, pending
        while seen < count:
            select.select([out], [], [])
            chunk = os.read(out, 1 << 20)
            if not chunk:
                raise RuntimeError("barhost ended early")
            seen += chunk.count(b"\n")

    child.stdin.write(history.encode())
    rows_until(history.count("\n"))
    times = []
    for line in bars:
        start = time.perf_counter()
        child.stdin.write(line.encode())
        rows_until(seen + 1)
        times.append(time.perf_counter() - start)
    child.stdin.close()
    child.wait()
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("barhost")
    parser.add_argument("input")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--live", type=int, default=1000)
    parser.add_argument("--history", type=int, default=100000)
    args = parser.parse_args()

    with open(args.input) as f:
        lines = [next(f) for _ in range(args.history + args.live + 1)]
    history = "".join(lines[: args.history + 1])
    bars = lines[args.history + 1:]

    whole = {True: [], False: []}
    round_trips = {True: [], False: []}
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "values.csv")
        for _ in range(args.rounds):
            for supervised in (False, True):
                whole[supervised].append(batch(args.barhost, args.input, out, supervised))
                round_trips[supervised].append(live(args.barhost, history, bars, supervised))
    for supervised in (False, True):
        name = "supervised  " if supervised else "one process "
        best = min(whole[supervised])
        medians = [statistics.median(t) * 1e6 for t in round_trips[supervised]]
        largest = [max(t) * 1e6 for t in round_trips[supervised]]
        print(f"{name} whole run best {best:.3f} s (all: {', '.join(f'{t:.3f}' for t in whole[supervised])}); "
              f"live round trip median {min(medians):.1f} us (rounds: {', '.join(f'{m:.1f}' for m in medians)}), "
              f"largest {min(largest):.0f} us")
    print(f"ratio of the whole run: {min(whole[True]) / min(whole[False]):.3f}x; "
          f"live round trip: {min(statistics.median(t) for t in round_trips[True]) * 1e6 - min(statistics.median(t) for t in round_trips[False]) * 1e6:+.1f} us")


if __name__ == "__main__":
    sys.exit(main())
