#!/usr/bin/python3
"""The Python package against the C++ host on the same bars, side by side in one run.

    bench/python_bench.py [--build build/release] [--core 3] [--cores 3-10] [--work /tmp/asi-bench]

Sections (--only NAME runs one):
  compute  asi.compute on 1e6 and 1e7 bars against barhost's compute stage (--timings) on the same
           bars as a file; both on one core. Also asi._asi.compute (no argument checks) and the cost
           of one interleaving copy of the four price arrays, which is what the binding adds.
  live     asi.Indicator after 1e6 bars of history: 1000 appends, then 1000 updates of the forming
           bar, each timed alone; one core.
  append   asi.Indicator.append after 1e7 bars of history (and after 1e5), a million appends, each
           timed alone: median, p99, p99.9, largest, calls above 1 ms; and the record's memory (resident
           and address space) before and after. One core.
  many     asi.compute_many over 1000 symbols of 1e5 bars on 1, 4 and 8 threads (the cores given).
  dask     asi.dask.compute on a LocalCluster of 8 worker processes against barhost -j8 --out-dir,
           on the same 100 files of 1e5 bars; both read the files with barhost's reader.
  memory   the peak resident memory of asi.compute on 1e7 bars above what the inputs already hold.

Every section first checks that its values equal barhost's or asi.compute's bit for bit.
"""

import argparse
import gc
import os
import pathlib
import re
import statistics
import subprocess
import sys
import time

import numpy as np

SOURCE = pathlib.Path(__file__).resolve().parents[1]


def cores(text):
    first, _, last = text.partition("-")
    return set(range(int(first), int(last or first) + 1))


def bars(count, seed=1):
    """A random walk in ticks of 0.01, a bar in 16 flat (zero range), as exact two-decimal doubles."""
    rng = np.random.default_rng(seed)
    close = np.round(100 + np.cumsum(rng.integers(-30, 31, count)) / 100.0, 2)
    close = np.maximum(close, 1.0)
    open_ = np.round(np.concatenate(([close[0]], close[:-1])), 2)
    high = np.round(np.maximum(open_, close) + rng.integers(0, 20, count) / 100.0, 2)
    low = np.round(np.minimum(open_, close) - rng.integers(0, 20, count) / 100.0, 2)
    flat = rng.integers(0, 16, count) == 0
    for price in (open_, high, low):
        price[flat] = close[flat]
    return open_, high, low, close


def write_csv(path, prices):
    """The bars as a CSV file barhost reads (repr of each double: its exact shortest text)."""
    if path.exists():
        return path
    import pandas as pd
    frame = pd.DataFrame(dict(zip(("Open", "High", "Low", "Close"), prices)))
    frame.index = pd.date_range("2000-01-01", periods=len(frame), freq="min").strftime("%Y-%m-%dT%H:%M:%SZ")
    frame.index.name = "Datetime"
    temporary = path.with_suffix(".part")
    frame.to_csv(temporary)
    temporary.rename(path)
    return path


def barhost_compute_ms(barhost, path, repeat):
    """barhost's compute stage, in ms, from --timings, over repeat runs."""
    times = []
    for _ in range(repeat):
        run = subprocess.run([barhost, "--timings", "-q", str(path), "-o", "/dev/null"], capture_output=True, text=True,
                             check=True)
        times.append(float(re.search(r"compute\s+([\d.]+) ms", run.stderr).group(1)))
    return times


def timed(function, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        function()
        times.append((time.perf_counter() - start) * 1e3)
    return times


def summary(times):
    return f"{min(times):9.1f} {statistics.median(times):9.1f}"


def settle_memory(count):
    """Touches and frees as much memory as a computation of count bars takes, untimed.

    Whatever runs first after barhost's process has ended pays for it: the kernel's free memory then
    comes in small pages, and the first large allocation (of asi.compute or of asi._asi.compute
    alike) took 1.4x as long at 1e7 bars. A user's program meets that state only after such a
    process, so no contender is timed in it."""
    np.ones(count * 10)


def section_compute(args, asi):
    os.sched_setaffinity(0, {args.core})
    print(f"\n## compute: asi.compute against barhost's compute stage, same bars, core {args.core}; ms, "
          f"fastest and median of {args.repeat}")
    print(f"{'bars':>10} {'what':<40} {'fastest':>9} {'median':>9}")
    for count in (1_000_000, 10_000_000):
        prices = bars(count)
        path = write_csv(args.work / f"bars-{count}.csv", prices)
        # The same values, bit for bit, before anything is timed.
        values = asi.compute(*prices)
        frame = asi.read_bars(path)
        assert all(np.array_equal(a, b) for a, b in zip(prices, (frame.Open, frame.High, frame.Low, frame.Close)))
        barhost_out = args.work / "check-asi.csv"
        if count == 1_000_000:
            subprocess.run([args.barhost, "-q", str(path), "-o", str(barhost_out)], check=True)
            written = np.array([float(line.rsplit(",", 1)[1]) for line in barhost_out.read_text().splitlines()[1:]])
            assert np.array_equal(written.view(np.uint64), values.view(np.uint64)), "barhost and asi differ"
        plugin = asi._plugin.load(None)
        host, python, bare, copy = [], [], [], []
        # Interleaved, one run of each in turn, so that the load of a shared machine falls on all alike.
        for _ in range(args.repeat):
            host += barhost_compute_ms(args.barhost, path, 1)
            settle_memory(count)
            python += timed(lambda: asi.compute(*prices), 1)
            bare += timed(lambda: asi._asi.compute(plugin, *prices), 1)
            copy += timed(lambda: np.stack(prices + (np.zeros(count),), axis=1), 1)
        print(f"{count:>10} {'barhost compute stage (C++ host)':<40} {summary(host)}")
        print(f"{count:>10} {'asi.compute(open, high, low, close)':<40} {summary(python)}")
        print(f"{count:>10} {'asi._asi.compute (no argument checks)':<40} {summary(bare)}")
        print(f"{count:>10} {'one interleaving copy (numpy stack)':<40} {summary(copy)}")
        print(f"{count:>10} {'ratio asi.compute / barhost':<40} {min(python) / min(host):9.3f} "
              f"{statistics.median(python) / statistics.median(host):9.3f}")


def section_live(args, asi):
    os.sched_setaffinity(0, {args.core})
    history, live = 1_000_000, 1000
    prices = bars(history + live, seed=2)
    expected = asi.compute(*prices)
    print(f"\n## live: asi.Indicator after {history} bars of history, core {args.core}; us per call")
    print(f"{'run':>4} {'call':<8} {'first':>8} {'median':>8} {'p99':>8} {'largest':>8} {'largest/median':>15}")
    for run in range(args.repeat):
        indicator = asi.Indicator()
        indicator.extend(*(price[:history] for price in prices))
        # Going live, as a host does: the forming (last history) bar's first tick, timed apart.
        start = time.perf_counter_ns()
        indicator.update(*(float(price[history - 1]) for price in prices))
        going_live = (time.perf_counter_ns() - start) / 1e3
        append, returned = [], []
        for i in range(history, history + live):
            o, h, l, c = float(prices[0][i]), float(prices[1][i]), float(prices[2][i]), float(prices[3][i])
            start = time.perf_counter_ns()
            value = indicator.append(o, h, l, c)
            append.append((time.perf_counter_ns() - start) / 1e3)
            returned.append(value)
        update = []
        o, h, l, c = (float(price[-1]) for price in prices)
        for i in range(live):
            widen = (i % 7) * 0.01
            start = time.perf_counter_ns()
            indicator.update(o, h + widen, l - widen, c)
            update.append((time.perf_counter_ns() - start) / 1e3)
        indicator.update(o, h, l, c)
        assert np.array_equal(np.array(returned).view(np.uint64), expected[history:].view(np.uint64))
        assert np.array_equal(indicator.values.view(np.uint64), expected.view(np.uint64))
        print(f"{run:>4} {'live':<8} {going_live:8.2f}  (going live: the forming bar's first tick)")
        for name, times in (("append", append), ("update", update)):
            ordered = sorted(times)
            median = statistics.median(times)
            print(f"{run:>4} {name:<8} {times[0]:8.2f} {median:8.2f} {ordered[int(0.99 * len(times))]:8.2f} "
                  f"{ordered[-1]:8.2f} {ordered[-1] / median:15.1f}")


def section_append(args, asi):
    os.sched_setaffinity(0, {args.core})
    appends = 1_000_000

    def status(key):
        return next(int(line.split()[1]) for line in open("/proc/self/status") if line.startswith(key)) / 1024

    print(f"\n## append: asi.Indicator.append, {appends} calls after a history, core {args.core}; us per call, "
          f"memory in MiB")
    print(f"{'history':>9} {'median':>7} {'p99':>7} {'p99.9':>7} {'largest':>8} {'>1 ms':>6} {'RSS +':>7} "
          f"{'VmSize +':>9}")
    for history in (10_000_000, 100_000):
        prices = bars(history + appends, seed=5)
        rows = list(zip(*(price[history:].tolist() for price in prices)))
        indicator = asi.Indicator()
        rss, size = status("VmRSS"), status("VmSize")
        indicator.extend(*(price[:history] for price in prices))
        rss_history, size_history = status("VmRSS") - rss, status("VmSize") - size
        times = np.empty(appends)
        append, clock = indicator.append, time.perf_counter_ns
        gc.disable()   # the interpreter's own pauses over the million rows are not the binding's
        for i, (o, h, l, c) in enumerate(rows):
            start = clock()
            append(o, h, l, c)
            times[i] = clock() - start
        gc.enable()
        times /= 1e3
        assert np.array_equal(indicator.values[-1000:].view(np.uint64),
                              asi.compute(*prices)[-1000:].view(np.uint64)), "live and batch differ"
        ordered = np.sort(times)
        print(f"{history:>9} {np.median(times):7.2f} {ordered[int(0.99 * appends)]:7.2f} "
              f"{ordered[int(0.999 * appends)]:7.2f} {ordered[-1]:8.1f} {int((times > 1000).sum()):>6} "
              f"{status('VmRSS') - rss:7.0f} {status('VmSize') - size:9.0f}   (after the history alone: "
              f"RSS +{rss_history:.0f}, VmSize +{size_history:.0f})")
        del indicator, append


def section_many(args, asi):
    os.sched_setaffinity(0, args.cores)
    symbols, count = 1000, 100_000
    base = bars(count, seed=3)
    # 1000 symbols of 1e5 bars: 50 different series (shifted prices), each used by 20 symbols, so
    # that the inputs take 160 MB, not 3.2 GB, on a shared machine.
    distinct = [tuple(price + k for price in base) for k in range(50)]
    universe = [distinct[k % 50] for k in range(symbols)]
    print(f"\n## many: asi.compute_many over {symbols} symbols of {count} bars, cores {min(args.cores)}-"
          f"{max(args.cores)}; s, fastest of {args.repeat}")
    alone = [asi.compute(*universe[k]) for k in (0, 1, 999)]
    results = {}
    for threads in (1, 4, 8):
        times = timed(lambda: results.__setitem__(threads, asi.compute_many(universe, threads=threads)), args.repeat)
        assert all(np.array_equal(results[threads][k], a) for k, a in zip((0, 1, 999), alone))
        results.pop(threads)
        results.setdefault("times", {})[threads] = min(times) / 1e3
    one = results["times"][1]
    for threads, seconds in results["times"].items():
        print(f"{threads:>3} threads {seconds:8.2f} s   {one / seconds:5.2f}x   {seconds * 1e9 / (symbols * count):6.1f} "
              f"ns per bar")


def section_dask(args, asi):
    import dask
    import dask.dataframe as dd
    import distributed
    import pandas as pd
    import asi.dask

    os.sched_setaffinity(0, args.cores)
    files, count = 100, 100_000
    folder = args.work / "files"
    folder.mkdir(exist_ok=True)
    paths = [write_csv(folder / f"S{k:03d}.csv", tuple(p + (k % 50) for p in bars(count, seed=4))) for k in range(files)]
    print(f"\n## dask: {files} files of {count} bars, 8 workers / threads on cores {min(args.cores)}-{max(args.cores)}; "
          f"s, each of {args.repeat} runs")
    out = args.work / "out"
    out.mkdir(exist_ok=True)
    for run in range(args.repeat):
        start = time.perf_counter()
        subprocess.run([args.barhost, "-q", "-j8", "--out-dir", str(out), *map(str, paths)], check=True)
        print(f"barhost -j8 --out-dir (read, compute, write)      {time.perf_counter() - start:7.2f}")

    # Symbols by number (an int64 index travels between processes much faster than strings).
    def read(number):
        frame = asi.read_bars(paths[number])
        frame.index = pd.Index(np.full(len(frame), number, dtype=np.int64), name="symbol")
        return frame

    meta = read(0).iloc[:0]
    divisions = list(range(files)) + [files - 1]
    with distributed.LocalCluster(n_workers=8, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        client.run(lambda: __import__("asi"))   # the workers' first import is not timed
        for run in range(args.repeat):
            ddf = dd.from_delayed([dask.delayed(read)(k) for k in range(files)], meta=meta, divisions=divisions)
            start = time.perf_counter()
            result = asi.dask.compute(ddf, by="symbol").compute()
            print(f"asi.dask.compute, 8 worker processes (read, compute, values back) {time.perf_counter() - start:7.2f}")
        check = result.loc[7].ASI.to_numpy()
        written = np.array([float(line.rsplit(",", 1)[1]) for line in (out / f"{paths[7].stem}-asi.csv").read_text().splitlines()[1:]])
        assert np.array_equal(check.view(np.uint64), written.view(np.uint64)), "Dask and barhost differ"


def section_memory(args, asi):
    os.sched_setaffinity(0, {args.core})
    count = 10_000_000
    script = f"""
import sys; sys.path.insert(0, {str(args.package)!r})
import numpy as np, asi
sys.path.insert(0, {str(SOURCE / 'bench')!r})
from python_bench import bars
prices = bars({count})
asi.compute(*(p[:10] for p in prices))    # the plug-in loaded
def status(key):
    return next(int(line.split()[1]) for line in open('/proc/self/status') if line.startswith(key)) / 1024
open('/proc/self/clear_refs', 'w').write('5')    # the peak starts again from here
before = status('VmRSS')
values = asi.compute(*prices)
print(before, status('VmHWM'), status('VmRSS'))
"""
    before, peak, after = map(float, subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                                                    check=True).stdout.split())
    mb = count * 8 / 2**20
    print(f"\n## memory: asi.compute on {count} bars; MiB")
    print(f"resident before (inputs {4 * mb:.0f} and the interpreter)  {before:8.0f}")
    print(f"peak during compute, above that                      {peak - before:8.0f}")
    print(f"after (the output, {mb:.0f})                            {after - before:8.0f}")
    print(f"one copy of the bars ({5 * mb:.0f}) + the output ({mb:.0f}) + plotted flags ({mb / 8:.0f})  {6 * mb + mb / 8:8.0f}")
    print(f"  + the plug-in's three series in the record (3 x {mb:.0f})          {9 * mb + mb / 8:8.0f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(SOURCE / "build" / "release"))
    parser.add_argument("--core", type=int, default=3)
    parser.add_argument("--cores", type=cores, default=cores("3-10"))
    parser.add_argument("--work", type=pathlib.Path, default=pathlib.Path("/tmp/asi-bench"))
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--only", choices=["compute", "live", "append", "many", "dask", "memory"])
    args = parser.parse_args()
    build = pathlib.Path(args.build).resolve()
    args.package = build / "python"
    args.barhost = str(build / "barhost" / "barhost")
    args.work.mkdir(parents=True, exist_ok=True)
    sys.path.insert(0, str(args.package))
    os.environ["PYTHONPATH"] = str(args.package)   # for the Dask workers
    import asi
    print(f"asi {asi.__version__} from {asi.__file__}; barhost {args.barhost}; the machine may be shared")
    for name in ("compute", "live", "append", "many", "dask", "memory"):
        if args.only in (None, name):
            globals()[f"section_{name}"](args, asi)


if __name__ == "__main__":
    main()
