#!/usr/bin/env python3
"""Writes N synthetic one-minute bars as CSV to standard output, the same bars on every run.

For measuring barhost on large inputs, e.g.
    barhost/tools/synthetic-bars.py 1000000 > /tmp/million.csv
    build/release/barhost/barhost --timings /tmp/million.csv -o /tmp/million-asi.csv

Usage: synthetic-bars.py [N]   (default 1000000)
"""
import random
import sys
import time


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    rng = random.Random(1)
    start = 946684800  # 2000-01-01 00:00 UTC
    price = 100.0
    out = ["Datetime,Open,High,Low,Close,Volume\n"]
    for i in range(count):
        open_ = round(price, 2)
        close = round(max(1.0, open_ + rng.gauss(0, 0.5)), 2)
        high = round(max(open_, close) + abs(rng.gauss(0, 0.3)), 2)
        low = round(min(open_, close) - abs(rng.gauss(0, 0.3)), 2)
        price = close
        stamp = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(start + 60 * i))
        out.append(f"{stamp},{open_},{high},{low},{close},{rng.randint(100, 100000)}\n")
        if len(out) >= 65536:
            sys.stdout.write("".join(out))
            out.clear()
    sys.stdout.write("".join(out))


if __name__ == "__main__":
    main()
