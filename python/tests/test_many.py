"""asi.compute_many: many symbols on a thread pool, each equal to computing it alone."""

import numpy as np
import pandas as pd
import pytest

import asi
from conftest import DATA_FILES, same_bits


def symbols(count):
    rng = np.random.default_rng(11)
    made = {}
    for i in range(count):
        n = int(rng.integers(1, 400))
        close = 50 + np.cumsum(rng.choice([-0.5, 0.0, 0.25, 0.5], n))
        high = close + rng.choice([0.0, 0.5], n)
        low = close - rng.choice([0.0, 0.5], n)
        made[f"S{i}"] = pd.DataFrame({"Open": np.roll(close, 1), "High": high, "Low": low, "Close": close},
                                     index=pd.RangeIndex(n) * 2)
    return made


def test_dict_gives_dict_and_list_gives_list_each_as_alone():
    frames = symbols(60)
    frames["ttrc"] = asi.read_bars(DATA_FILES[-1])
    for threads in (1, 4, 8):
        results = asi.compute_many(frames, threads=threads)
        assert list(results) == list(frames)
        for key, frame in frames.items():
            alone = asi.compute(frame)
            assert same_bits(results[key], alone) and results[key].index.equals(frame.index)
    tuples = [(f.Open.to_numpy(), f.High.to_list(), f.Low, f.Close) for f in frames.values()]
    listed = asi.compute_many(tuples, threads=3)
    assert isinstance(listed, list) and len(listed) == len(tuples)
    for values, frame in zip(listed, frames.values()):
        assert isinstance(values, np.ndarray) and same_bits(values, asi.compute(frame))


@pytest.mark.parametrize("argument, error, words", [
    ({"A": symbols(1)["S0"], "B": ([1.0], [1.0, 2.0], [1.0], [1.0])}, ValueError, "symbol 'B': open, high, low"),
    ([symbols(1)["S0"], "nonsense"], TypeError, "item 1: a DataFrame or a tuple"),
    ({"X": pd.DataFrame({"Open": [1.0]})}, KeyError, "symbol 'X': DataFrame columns: "),
    (42, TypeError, "takes a dict or a list"),
    # Four bars in a list look like four columns: refused, never taken as columns.
    ([[(10.0, 11.0, 9.0, 10.5)] * 4], TypeError, "item 0: a list of 4 is neither a DataFrame nor a tuple"),
])
def test_bad_symbols_are_named(argument, error, words):
    with pytest.raises(error) as raised:
        asi.compute_many(argument)
    assert words in str(raised.value)


def test_thread_counts_and_nothing_to_compute():
    for bad in (0, -1, 2.5, True, "4", np.int64(0)):
        with pytest.raises(ValueError, match="threads= wants a number of threads of at least 1"):
            asi.compute_many([], threads=bad)
    one = ([10.0, 11.0], [11.0, 12.0], [9.0, 10.0], [10.5, 11.5])
    for good in (np.int64(4), np.uint8(2), 3):
        assert same_bits(asi.compute_many([one], threads=good)[0], asi.compute(*one))
    assert asi.compute_many([]) == [] and asi.compute_many({}) == {}
