#!/usr/bin/env python3
"""Writes the seed inputs of the record fuzzer into fuzz/corpus/record/.

The byte layout is the one DecodeRecordCase reads (fuzz/driver/src/RecordCase.cpp). Run it again after
changing that layout; the fuzzer and the seed replay test read the files it writes.
"""
import csv
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

PRIMARY, EXTERNAL, NULL_STREAMS = 4, 3, 0
EMPTY, HOSTILE, NEAR_FULL = 0, 10, 15
NAN, INF = 64, 66
EXECUTE, APPEND, FRESH = 0, 1, 2
ZERO, KEEP, NEXT, BARCOUNT = 0, 1, 2, 4
MOVE, APPEND_AT, STOP = 0, 1, 2


def price(p):
    """A price code: grid prices -16 .. 15.5 in steps of 0.5 take one byte, others eight more."""
    if isinstance(p, int) and p >= 64:
        return [p]  # a special-value code as it stands
    code = p * 2 + 32
    if code == int(code) and 0 <= code < 64:
        return [int(code)]
    return [128] + list(struct.pack("<d", p))


def bars(rows):
    out = []
    for row in rows:
        for p in row:
            out += price(p)
    return out


def int_code(value):
    if value == 0:
        return [0]
    if value == 1:
        return [2]
    return [7] + list(struct.pack("<i", value))


def header(shape=PRIMARY, extra=0, registry=EMPTY, deficit=0, exceeded=0):
    return [shape, extra, registry] + int_code(deficit) + int_code(exceeded)


def execute(entry, actions=()):
    out = [EXECUTE, entry, len(actions)]
    for action in actions:
        out += action
    return out


def worked_example():
    """The bars of the worked example, from the tests' data file."""
    path = os.path.join(HERE, "..", "..", "tests", "data", "worked-example.csv")
    with open(path, newline="") as f:
        return [tuple(float(row[k]) for k in ("Open", "High", "Low", "Close")) for row in csv.DictReader(f)]


WORKED = worked_example()

SEEDS = {
    # The four bars of the worked example, computed in one call from bar 0.
    # The step count byte is the number of steps less one.
    "worked-example": header() + [len(WORKED)] + bars(WORKED) + [0] + execute(ZERO),
    # A flat bar after a doji: a tolerantly zero divisor, so the swing index carries; bars arrive one
    # at a time and each call resumes at the next bar.
    "flat-bar": header() + [2] + bars([(10, 11, 9, 10), (10, 10, 10, 10)]) + [3]
    + execute(ZERO) + [APPEND, 1] + bars([(10, 10, 10, 10)]) + execute(NEXT) + execute(KEEP),
    # A NaN close in the middle: the total is NaN from there on.
    "nan-bar": header() + [3] + bars([(10, 12, 9, 11), (11, 12, NAN, NAN), (11, 13, 10, 12)])
    + [0] + execute(ZERO),
    # A registry left by someone else: a negative slot, slots past the arrays, the empty key, a key the
    # plug-in does not use, arrays longer and shorter than the bars.
    "hostile-registry": header(registry=HOSTILE, deficit=3) + [3]
    + bars([(10, 12, 9, 11), (12.5, 14, 12, 13.5), (11.5, 12.5, 11, 11.5)])
    + [3, 1, 32 + 2, 6] + [32 + 2 * i for i in range(6)] + [0]
    + [5, 0, 0xFF, 1, 5, 3, 0, 4, 1, 2, 0x7F]
    + [0] + execute(ZERO),
    # BarCheckout moves CurBar, appends bars and finally stops the run by throwing.
    "checkout-actions": header() + [4] + bars(WORKED) + [1]
    + execute(ZERO, [[0, MOVE] + int_code(-5), [1, APPEND_AT, 2] + bars(WORKED[:2]),
                     [3, MOVE] + int_code(1)])
    + execute(NEXT, [[1, STOP]]),
    # 32766 arrays already: the plug-in's third series has no slot left.
    "near-full-registry": header(registry=NEAR_FULL) + [2] + bars(WORKED[:2]) + [1] + [2]
    + execute(ZERO) + [FRESH] + execute(ZERO),
    # A host that keeps its streams outside the record, with other streams beside the primary one.
    "external-streams": header(shape=EXTERNAL, extra=2) + [4] + bars(WORKED) + [1]
    + execute(ZERO) + execute(BARCOUNT),
    # No streams at all.
    "null-streams": header(shape=NULL_STREAMS) + [2] + bars(WORKED[:2]) + [0] + execute(ZERO),
}


def main():
    out_dir = os.path.join(HERE, "record")
    os.makedirs(out_dir, exist_ok=True)
    for name, content in SEEDS.items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(bytes(content))


if __name__ == "__main__":
    main()
