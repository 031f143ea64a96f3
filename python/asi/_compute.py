"""asi.compute: the indicator over a whole series of bars in one Execute call."""

from __future__ import annotations

import os
from typing import Any, Mapping

import numpy as np

from . import _asi, _plugin
from ._columns import frame_prices
from ._prices import price_arrays

# How the plug-in treats prices that are not finite, measured on the plug-in itself (see the tests).
NAN_RULES = """\
    Prices that are not finite go into the plug-in as they are, and the result is what it makes of
    them: a bar with a NaN price, or whose swing index is NaN or infinite, leaves that NaN or
    infinity in the running total, so every later value is NaN as well (NaN is never skipped or
    filled). Drop or fill missing bars before computing if that is not what you want."""


def _is_frame(value: Any) -> bool:
    return hasattr(value, "columns") and hasattr(value, "iloc")


def compute(open: Any, high: Any = None, low: Any = None, close: Any = None, *,
            columns: Mapping[str, str] | None = None,
            plugin: str | os.PathLike[str] | None = None) -> Any:
    """Accumulation swing index of every bar: one value per bar, the running total of swing indices.

    ``compute(open, high, low, close)`` takes four 1-D array-likes of one length (lists, numpy arrays
    of any real dtype, pandas Series; taken by position) and returns a float64 numpy array.

    ``compute(frame)`` takes a pandas DataFrame and returns a pandas Series named "ASI" on the
    frame's index. Its columns are found as barhost finds a file's columns: Open, High, Low and
    Close in any case (the close also as Last, Settle, Price, ...). ``columns={"close": "Settle"}``
    names any of them (keys open, high, low, close).

    ``plugin`` is the path of another build of the ASI plug-in to load instead of the packaged one.

    The values are the plug-in's own, bit for bit the same as barhost writes for the same bars.
{nan}

    Raises TypeError or ValueError naming the argument for input that is not 1-D real numbers of
    one length, or empty; KeyError for a frame without the columns (naming those it has);
    asi.PluginError (a RuntimeError) when the plug-in throws.

    >>> import pandas as pd, asi
    >>> bars = pd.read_csv("data/ttrc.csv", index_col="Date", parse_dates=True, float_precision="round_trip")
    >>> asi.compute(bars).tail(3)
    """
    if _is_frame(open):
        if high is not None or low is not None or close is not None:
            raise TypeError("compute(frame) takes the frame alone; give either a DataFrame or open, high, low, close")
        frame = open
        values = _asi.compute(_plugin.load(plugin), *frame_prices(frame, columns))
        import pandas as pd
        return pd.Series(values, index=frame.index, name="ASI")
    if high is None or low is None or close is None:
        missing = [name for name, value in (("high", high), ("low", low), ("close", close)) if value is None]
        raise TypeError(f"compute() needs open, high, low and close (or a DataFrame): {', '.join(missing)} missing")
    if columns is not None:
        raise TypeError("columns= is for a DataFrame; arrays are taken as open, high, low, close")
    return _asi.compute(_plugin.load(plugin), *price_arrays(open, high, low, close))


compute.__doc__ = compute.__doc__.replace("{nan}", NAN_RULES)
