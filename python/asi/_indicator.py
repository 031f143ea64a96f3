"""asi.Indicator: one host record kept between calls, for bars that arrive one by one."""

from __future__ import annotations

import os
from typing import Any

import numpy as np

from . import _asi, _plugin
from ._prices import bar_prices, price_arrays


class Indicator:
    """The indicator kept live: bars are added or revised, and each call computes only what changed.

    As a charting host does, the indicator keeps one record (bars, series and plot) between calls:

    - ``append(open, high, low, close)`` adds a bar and returns its value;
    - ``update(open, high, low, close)`` replaces the last (forming) bar and returns its value
      recomputed, as a host does on every tick;
    - ``extend(open, high, low, close)`` adds many bars (array-likes) in one Execute call and
      returns their values;
    - ``values`` is the series so far, ``len()`` the number of bars.

    Any sequence of these gives, bit for bit, what ``asi.compute`` gives over the final bars: before
    a bar is evaluated again, every series and the plot are cut back to the bars before it, so the
    plug-in sees what a first evaluation sees (its carried values never depend on a bar's earlier
    versions).

    An Indicator pickles (and so moves between processes) into an equal one: its bars travel, and
    are computed again on arrival. ``plugin`` is the path of another build of the plug-in.

    Threads: calls are taken one at a time. ``extend`` computes without the GIL, and a call from
    another thread meanwhile (``len()``, ``values``, ``repr()``, ``append``, ...) waits until it
    is done, so it never sees a record half filled.

    Prices: ``append`` and ``update`` take real numbers (int, float, numpy scalars; not booleans,
    strings or Decimal), ``extend`` array-likes as ``asi.compute`` does, an empty one adding nothing.

    The plug-in runs inside this process: a plug-in that crashes inside Execute (a segmentation
    fault, an abort) ends the interpreter with it, as it would any host that loads it; an exception
    it throws is an asi.PluginError. Run a plug-in you do not trust through barhost, a process of
    its own (e.g. with subprocess), which reports such a crash in one line naming the plug-in and
    exits with status 3.
    """

    __slots__ = ("_live", "_plugin_path")

    def __init__(self, *, plugin: str | os.PathLike[str] | None = None) -> None:
        self._plugin_path = _plugin.path_of(plugin)
        self._live = _asi.LiveRecord(_plugin.load(plugin))

    def append(self, open: float, high: float, low: float, close: float) -> float:
        """Adds a bar after the last one and returns its value."""
        if type(open) is float and type(high) is float and type(low) is float and type(close) is float:
            return self._live.append(open, high, low, close)   # the live path: no checks to make
        return self._live.append(*bar_prices(open, high, low, close))

    def update(self, open: float, high: float, low: float, close: float) -> float:
        """Replaces the last bar (the one still forming) and returns its value, recomputed.

        IndexError when there is no bar yet.
        """
        if type(open) is float and type(high) is float and type(low) is float and type(close) is float:
            return self._live.update(open, high, low, close)
        return self._live.update(*bar_prices(open, high, low, close))

    def extend(self, open: Any, high: Any, low: Any, close: Any) -> np.ndarray:
        """Adds many bars (1-D array-likes of one length) and returns their values; none (a poll
        that brought no new bars) returns an empty array."""
        arrays = price_arrays(open, high, low, close, empty=True)
        if not len(arrays[0]):
            return np.empty(0, dtype=np.float64)
        return self._live.extend(*arrays)

    @property
    def values(self) -> np.ndarray:
        """The value of every bar so far (a copy)."""
        return self._live.values()

    @property
    def bars(self) -> tuple[np.ndarray, np.ndarray, np.ndarray, np.ndarray]:
        """The bars so far: open, high, low and close arrays (copies)."""
        return self._live.prices()

    def __len__(self) -> int:
        return len(self._live)

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Indicator):
            return NotImplemented
        return (self._plugin_path == other._plugin_path and len(self) == len(other) and
                all(_same_bits(a, b) for a, b in zip((*self.bars, self.values), (*other.bars, other.values))))

    __hash__ = None  # type: ignore[assignment]

    def __repr__(self) -> str:
        try:
            values = self._live.values()
        except Exception:   # a plug-in that plotted no "ASI" still has a repr
            return f"<asi.Indicator of {_bars(len(self))}>"
        last = f", last value {values[-1]!r}" if len(values) else ""
        return f"<asi.Indicator of {_bars(len(values))}{last}>"

    def __reduce__(self) -> tuple[Any, ...]:
        return (_restore, (self._plugin_path, *self.bars))


def _restore(plugin: str | None, open: np.ndarray, high: np.ndarray, low: np.ndarray, close: np.ndarray) -> Indicator:
    indicator = Indicator(plugin=plugin)
    if len(open):
        indicator.extend(open, high, low, close)
    return indicator


def _bars(count: int) -> str:
    return "1 bar" if count == 1 else f"{count} bars"


def _same_bits(a: np.ndarray, b: np.ndarray) -> bool:
    return a.shape == b.shape and bool(np.array_equal(a.view(np.uint64), b.view(np.uint64)))
