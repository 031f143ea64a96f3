"""asi.Indicator: live bars, appended and revised, end bit for bit where one batch computation ends."""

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


def test_update_without_a_bar_and_bad_prices():
    indicator = asi.Indicator()
    with pytest.raises(IndexError, match="append"):
        indicator.update(1.0, 1.0, 1.0, 1.0)
    with pytest.raises(TypeError, match="real numbers"):
        indicator.append(1.0, "x", 1.0, 1.0)
    with pytest.raises(ValueError, match="one length"):
        indicator.extend([1.0], [1.0, 2.0], [1.0], [1.0])
    assert len(indicator) == 0


def test_pickles_into_an_equal_indicator():
    indicator = asi.Indicator()
    indicator.extend([10.0, 11.0, 11.0], [11.0, 12.0, 11.0], [9.0, 10.0, 11.0], [10.5, 11.5, 11.0])
    indicator.update(11.0, 11.0, 11.0, 11.0)
    copy = pickle.loads(pickle.dumps(indicator))
    assert copy == indicator and copy is not indicator
    assert same_bits([copy.append(11.0, 11.5, 10.5, 11.25)], [indicator.append(11.0, 11.5, 10.5, 11.25)])
    assert pickle.loads(pickle.dumps(asi.Indicator())) == asi.Indicator()


def test_a_second_thread_is_refused_while_extend_runs_without_the_gil():
    import threading
    indicator = asi.Indicator()
    history = np.full(500_000, 10.0)
    refused, done = [], threading.Event()

    def meddle():
        while not done.is_set():
            try:
                indicator.append(10.0, 11.0, 9.0, 10.5)
            except RuntimeError as error:
                refused.append(str(error))

    other = threading.Thread(target=meddle)
    other.start()
    indicator.extend(history, history + 1, history - 1, history)
    done.set()
    other.join()
    assert all("in use by another thread" in message for message in refused)
    assert same_bits(indicator.values, asi.compute(*indicator.bars))
