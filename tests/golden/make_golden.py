#!/usr/bin/env python3
"""Regenerates the golden ASI values of the bundled sample data.

An independent, straightforward forward pass over the bars, written apart from the C++ code: Python
floats are IEEE-754 doubles and each operation below is rounded to double, in the same grouping as the
plug-in's arithmetic, so the totals must match the plug-in bit for bit.

Usage: tests/golden/make_golden.py [DATA_DIR [OUT_DIR]]   (defaults: data/ and tests/golden/)
"""
import csv
import pathlib
import sys

EPSILON = 1e-7


def is_zero(x):
    return x < EPSILON and x > -EPSILON


def equal(a, b):
    return is_zero(a - b)


def less(a, b):
    return a - b < -EPSILON


def greater(a, b):
    # Whatever is neither tolerantly equal nor tolerantly less, NaN included.
    return not (equal(a, b) or less(a, b))


def asi_totals(bars):
    totals = []
    swing = 0.0  # carried on a tolerantly zero divisor; 0.0 before the first bar
    total = 0.0
    for i, (open_, high, low, close) in enumerate(bars):
        prev_open, prev_close = (bars[i - 1][0], bars[i - 1][3]) if i > 0 else (open_, close)
        high_gap = abs(high - prev_close)
        low_gap = abs(low - prev_close)
        range_ = abs(high - low)
        prev_body = abs(prev_close - prev_open)
        if greater(high_gap, low_gap) and greater(high_gap, range_):
            divisor = (high_gap - low_gap * 0.5) + prev_body * 0.25
        elif greater(low_gap, range_) and greater(low_gap, high_gap):
            divisor = (low_gap - high_gap * 0.5) + prev_body * 0.25
        else:
            divisor = prev_body * 0.25 + range_
        move = ((close - prev_close) + (prev_close - prev_open) * 0.25) + (close - open_) * 0.5
        if not equal(divisor, 0.0):
            larger_gap = high_gap if greater(high_gap, low_gap) else low_gap
            swing = (50.0 * move) / divisor * larger_gap
        total = swing if i == 0 else total + swing
        totals.append(total)
    return totals


def main():
    data_dir = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "data")
    out_dir = pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else "tests/golden")
    for name in ("ttrc", "msft"):
        with open(data_dir / f"{name}.csv", newline="") as f:
            rows = list(csv.DictReader(f))
        bars = [(float(r["Open"]), float(r["High"]), float(r["Low"]), float(r["Close"])) for r in rows]
        totals = asi_totals(bars)
        with open(out_dir / f"{name}-asi.csv", "w", newline="") as f:
            f.write("Date,ASI\n")
            for row, total in zip(rows, totals):
                f.write(f"{row['Date']},{total!r}\n")
        print(f"{out_dir / (name + '-asi.csv')}: {len(totals)} bars")


if __name__ == "__main__":
    main()
