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
])
def test_bad_symbols_are_named(argument, error, words):
    with pytest.raises(error) as raised:
        asi.compute_many(argument)
    assert words in str(raised.value)


def test_bad_thread_count_and_nothing_to_compute():
    with pytest.raises(ValueError, match="threads="):
        asi.compute_many([], threads=0)
    assert asi.compute_many([]) == [] and asi.compute_many({}) == {}
