"""asi.Indicator: live bars, appended and revised, end bit for bit where one batch computation ends."""

import datetime
import decimal
import os
import pickle
import random

import numpy as np
import pytest

import asi
from conftest import same_bits


def random_bar(rng, previous_close):
    """A bar of a flat, often zero-range market: the ASI's tolerantly zero divisors are common."""
    kind = rng.random()
    close = previous_close if kind < 0.4 else round(previous_close + rng.choice([-0.5, -0.25, 0.25, 0.5]), 2)
    if kind < 0.55:
        return (close, close, close, close)   # zero range
    low = close - rng.choice([0.0, 0.25, 0.5])
    high = close + rng.choice([0.0, 0.25, 0.5])
    return (rng.choice([low, close, high]), high, low, close)


def revisions(rng, final):
    """Versions of a forming bar before its final one: wider ranges that shrink to the final bar,
    and some with other closes."""
    o, h, l, c = final
    versions = []
    for _ in range(rng.randrange(0, 4)):
        widen = rng.choice([0.0, 0.25, 1.0, 3.0])
        versions.append((rng.choice([o, c, h + widen]), h + widen, l - widen, rng.choice([c, l - widen, h + widen])))
    versions.sort(key=lambda bar: -(bar[1] - bar[2]))
    return versions


def play(rng, bars, indicator):
    """Feeds bars into indicator as a random mix of extend, append and updates."""
    i = 0
    while i < len(bars):
        step = rng.random()
        if step < 0.2:
            chunk = bars[i:i + rng.randrange(1, 5)]
            indicator.extend(*zip(*chunk))
            i += len(chunk)
            # The last bar of a chunk may still be forming.
            if rng.random() < 0.5:
                for version in revisions(rng, bars[i - 1]) + [bars[i - 1]]:
                    indicator.update(*version)
            continue
        versions = revisions(rng, bars[i]) + [bars[i]]
        indicator.append(*versions[0])
        for version in versions[1:]:
            indicator.update(*version)
        i += 1


def test_any_sequence_of_calls_ends_equal_to_the_batch():
    rng = random.Random(20261224)
    for sequence in range(3000):
        count = rng.randrange(1, 14)
        bars, close = [], 10.0
        for _ in range(count):
            bars.append(random_bar(rng, close))
            close = bars[-1][3]
        indicator = asi.Indicator()
        play(rng, bars, indicator)
        batch = asi.compute(*zip(*bars))
        assert len(indicator) == count
        assert same_bits(indicator.values, batch), (sequence, bars)


def test_values_returned_are_those_of_the_batch():
    rng = random.Random(7)
    bars, close = [], 5.0
    for _ in range(200):
        bars.append(random_bar(rng, close))
        close = bars[-1][3]
    batch = asi.compute(*zip(*bars))
    indicator = asi.Indicator()
    first = indicator.extend(*zip(*bars[:50]))
    assert same_bits(first, batch[:50])
    for i, bar in enumerate(bars[50:], start=50):
        widened = (bar[0], bar[1] + 1.0, bar[2] - 1.0, bar[3])
        indicator.append(*widened)
        assert same_bits([indicator.update(*bar)], [batch[i]])
    assert same_bits(indicator.values, batch)
    assert [list(x) for x in indicator.bars] == [list(x) for x in zip(*bars)]


def test_update_of_the_very_first_bar():
    indicator = asi.Indicator()
    indicator.append(10.0, 12.0, 8.0, 11.0)
    indicator.update(10.0, 10.0, 10.0, 10.0)
    indicator.append(10.0, 10.0, 10.0, 10.0)
    assert same_bits(indicator.values, asi.compute([10.0] * 2, [10.0] * 2, [10.0] * 2, [10.0] * 2))


def test_update_without_a_bar():
    indicator = asi.Indicator()
    with pytest.raises(IndexError, match="append"):
        indicator.update(1.0, 1.0, 1.0, 1.0)


BAD_BARS = [
    # the bar, the exception, words of the message
    ((True, 1.0, 1.0, 1.0), TypeError, r"^open must be a real number, not a boolean \(True\)$"),
    ((1.0, np.bool_(False), 1.0, 1.0), TypeError, r"^high must be a real number, not a boolean"),
    ((1.0, "x", 1.0, 1.0), TypeError, r"^high must be a real number, not str \('x'\)$"),
    ((1.0, 1.0, decimal.Decimal("1.5"), 1.0), TypeError, r"^low must be a real number, not decimal.Decimal \(Decimal"),
    ((1.0, 1.0, 1.0, datetime.datetime(2024, 3, 1)), TypeError, r"^close must be a real number, not datetime.datetime"),
    ((1.0, 1.0, 1.0, (x for x in [1.0])), TypeError, r"^close must be a real number, not a generator$"),
    ((1.0, 1.0, 1.0, None), TypeError, r"^close must be a real number, not NoneType \(None\)$"),
    ((1.0, [1.0], 1.0, 1.0), TypeError, r"^high must be a real number, not list"),
    ((10 ** 400, 1.0, 1.0, 1.0), ValueError, r"^open is too large for a double"),
]


@pytest.mark.parametrize("bar, error, words", BAD_BARS)
def test_a_bad_price_is_refused_naming_it_and_changes_nothing(bar, error, words):
    indicator = asi.Indicator()
    indicator.append(10.0, 11.0, 9.0, 10.5)
    for call in (indicator.append, indicator.update):
        with pytest.raises(error, match=words) as raised:
            call(*bar)
        assert "incompatible" not in str(raised.value) and "_asi" not in str(raised.value)
    assert len(indicator) == 1 and same_bits(indicator.values, asi.compute([10.0], [11.0], [9.0], [10.5]))


def test_numpy_scalars_are_prices():
    indicator = asi.Indicator()
    given = indicator.append(np.float32(10.5), np.int64(11), np.uint8(9), np.array(10.25))
    assert same_bits([given], asi.compute([10.5], [11.0], [9.0], [10.25]))


def test_extend_with_no_bars_adds_nothing():
    indicator = asi.Indicator()
    for empty in ([], np.array([]), np.empty(0, dtype=np.int32)):
        values = indicator.extend(empty, empty, empty, empty)
        assert isinstance(values, np.ndarray) and values.dtype == np.float64 and values.shape == (0,)
    indicator.extend([10.0, 11.0], [11.0, 12.0], [9.0, 10.0], [10.5, 11.5])
    assert indicator.extend([], [], [], []).shape == (0,) and len(indicator) == 2
    with pytest.raises(ValueError, match="one length"):
        indicator.extend([1.0], [1.0, 2.0], [1.0], [1.0])
    assert len(indicator) == 2


def test_pickles_into_an_equal_indicator():
    indicator = asi.Indicator()
    indicator.extend([10.0, 11.0, 11.0], [11.0, 12.0, 11.0], [9.0, 10.0, 11.0], [10.5, 11.5, 11.0])
    indicator.update(11.0, 11.0, 11.0, 11.0)
    copy = pickle.loads(pickle.dumps(indicator))
    assert copy == indicator and copy is not indicator
    assert same_bits([copy.append(11.0, 11.5, 10.5, 11.25)], [indicator.append(11.0, 11.5, 10.5, 11.25)])
    assert pickle.loads(pickle.dumps(asi.Indicator())) == asi.Indicator()


def test_other_threads_wait_while_extend_runs_without_the_gil():
    import threading
    indicator = asi.Indicator()
    indicator.extend([10.0, 11.0], [11.0, 12.0], [9.0, 10.0], [10.5, 11.5])
    history = np.full(400_000, 10.0)
    seen, faults, started, done = [], [], threading.Event(), threading.Event()

    def look():
        # len(), values and repr() while extend runs: the record before it or after it, never between.
        started.set()
        while not done.is_set():
            try:
                seen.append((len(indicator), len(indicator.values), repr(indicator)))
            except Exception as error:   # repr or values must not raise
                faults.append(error)

    def add():
        started.wait()
        indicator.append(10.0, 10.5, 9.5, 10.25)

    others = [threading.Thread(target=look), threading.Thread(target=add)]
    for thread in others:
        thread.start()
    started.wait()
    indicator.extend(history, history + 1, history - 1, history)
    done.set()
    for thread in others:
        thread.join()
    assert faults == []
    sizes = {2, 3, 400_002, 400_003}
    assert seen and all(length in sizes and values in sizes for length, values, _ in seen)
    # The appended bar came before or after the extended ones, whole, and the values are the batch's.
    assert len(indicator) == 400_003
    assert same_bits(indicator.values, asi.compute(*indicator.bars))


def test_repr_never_raises(throwing_plugin):
    # A build that plots nothing: its values are an error, its repr is not.
    plots_nothing = os.path.join(os.path.dirname(throwing_plugin), "libbarhost_plots_nothing_plugin.so")
    indicator = asi.Indicator(plugin=plots_nothing)
    with pytest.raises(asi.PluginError, match="plotted no 'ASI'"):
        indicator.append(10.0, 11.0, 9.0, 10.5)
    with pytest.raises(asi.PluginError):
        indicator.values
    assert repr(indicator) == "<asi.Indicator of 1 bar>"
