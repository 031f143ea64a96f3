"""asi.compute: the indicator over a whole series of bars in one Execute call."""

from __future__ import annotations

import os
import warnings
from typing import Any, Mapping

import numpy as np

from . import _asi, _plugin
from ._columns import frame_prices
from ._prices import MASKED_RULE, price_arrays

# How the plug-in treats prices that are not finite, measured on the plug-in itself
# (test_not_finite_prices_follow_the_plugin).
NAN_RULES = """\
    NaN and infinite prices go into the plug-in as they are; nothing is skipped or filled. The
    bars before such a bar keep their values; the bar itself gets NaN (an infinite price may give
    +inf or -inf instead), and every later bar gets NaN, since the running total carries it. Drop
    or fill missing bars first if that is not what you want."""

# Which of a frame's columns or index levels orders its bars (asi._time finds it).
TIME_RULE = """\
    time: what orders a frame's bars: the name of a column or index level, or False for the rows'
    own order. By default it is the frame's datetime index (or index level), else its one
    datetime column, and with neither the rows' own order."""


def _is_frame(value: Any) -> bool:
    return hasattr(value, "columns") and hasattr(value, "iloc")


def compute(open: Any, high: Any = None, low: Any = None, close: Any = None, *,
            columns: Mapping[str, str] | None = None, time: Any = None,
            plugin: str | os.PathLike[str] | None = None) -> Any:
    """The accumulation swing index of every bar: the running total of each bar's swing index.

    compute(open, high, low, close) -> numpy.ndarray (float64, one value per bar)
        Four 1-D array-likes of one length: lists, numpy arrays of any real dtype, pandas Series
        (taken by position; nullable Int64 and Float64 ones with NA as NaN).

    compute(frame, columns=None, time=None) -> pandas.Series named "ASI", on the frame's index
        A pandas DataFrame whose columns are found as barhost finds a file's columns: Open, High,
        Low and Close in any case (the close also as Last, Settle, Price, ...), or named by
        columns={"close": "Settle", ...} (keys open, high, low, close).
        The bars are computed in time order, as barhost reads a file: a time that rises is taken
        as it stands; one that falls throughout (newest first, as many exports come) is computed
        oldest first, with a warning, and each value stands on its own row; a time that repeats,
        is missing, or falls anywhere else is refused with a ValueError naming the first such row.
        A frame with no time is computed in its rows' order.
{time}

    plugin: the path of another build of the ASI plug-in, loaded instead of the packaged one.

    The values are the plug-in's own: bit for bit what barhost writes for the same bars, and what
    asi.Indicator gives however the bars arrived.
{nan}
{masked}

    Raises TypeError or ValueError naming the argument for input that is not 1-D, not real
    numbers (strings, None, an object column), of different lengths, or empty; KeyError for a
    frame without the columns (naming those it has); asi.PluginError (a RuntimeError) for an
    exception thrown inside the plug-in; OSError for a plug-in that cannot be loaded.

    Example:
        >>> bars = asi.read_bars("data/ttrc.csv")     # or pandas.read_csv(..., float_precision="round_trip")
        >>> asi.compute(bars).iloc[-1]
        2229.993213...
        >>> asi.compute([10, 11, 12], [11, 12, 13], [9, 10, 11], [10.5, 11.5, 12.5])
        array([ 13.23529412,  61.76470588, 110.29411765])
    """
    if _is_frame(open):
        if high is not None or low is not None or close is not None:
            raise TypeError("compute(frame) takes the frame alone; give either a DataFrame or open, high, low, close")
        loaded = _plugin.load(plugin)
        prices, falling = frame_bars(open, columns, time, "asi.compute", stacklevel=2)
        return frame_series(open, _asi.compute(loaded, *prices), falling)
    if high is None or low is None or close is None:
        missing = [name for name, value in (("high", high), ("low", low), ("close", close)) if value is None]
        hint = ""
        if np.ndim(open) == 2 and not isinstance(open, str):
            # Rows of bars, one argument: never guessed to be the columns.
            hint = "; a 2-D array of rows of bars gives its columns as asi.compute(*numpy.asarray(rows).T)"
        raise TypeError(f"compute() needs open, high, low and close (or a DataFrame): {', '.join(missing)} "
                        f"missing{hint}")
    if columns is not None or time is not None:
        raise TypeError(f"{'columns=' if columns is not None else 'time='} is for a DataFrame; arrays are taken "
                        f"as open, high, low, close, in their order")
    return _asi.compute(_plugin.load(plugin), *price_arrays(open, high, low, close))


def frame_bars(frame: Any, columns: Mapping[str, str] | None, time: Any, caller: str,
               stacklevel: int) -> tuple[tuple[np.ndarray, ...], bool]:
    """A frame's prices in time order, oldest first, and whether its rows run newest first (warned)."""
    from ._time import frame_order, newest_first
    key, falling = frame_order(frame, time)
    prices = frame_prices(frame, columns)
    if falling:
        warnings.warn(newest_first(caller, key), stacklevel=stacklevel + 1)
        prices = tuple(np.ascontiguousarray(price[::-1]) for price in prices)
    return prices, falling


def frame_series(frame: Any, values: np.ndarray, falling: bool) -> Any:
    """The values, computed oldest first, as a Series on the frame's own rows."""
    import pandas as pd
    return pd.Series(values[::-1].copy() if falling else values, index=frame.index, name="ASI")


if compute.__doc__:   # none under python -OO
    for mark, text in (("{nan}", NAN_RULES), ("{masked}", MASKED_RULE), ("{time}", TIME_RULE)):
        compute.__doc__ = compute.__doc__.replace(mark, text)
