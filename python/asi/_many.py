"""asi.compute_many: many symbols at once on a thread pool."""

from __future__ import annotations

import os
from concurrent.futures import ThreadPoolExecutor
from typing import Any, Mapping

from . import _asi, _plugin
from ._compute import _is_frame, frame_bars, frame_series
from ._prices import price_arrays, thread_count


def compute_many(symbols: Any, *, threads: int | None = None, columns: Mapping[str, str] | None = None,
                 time: Any = None, plugin: str | os.PathLike[str] | None = None) -> Any:
    """``asi.compute`` of many symbols, on a pool of ``threads`` threads (default: one per core).

    ``symbols`` is a dict or a list whose items are each a DataFrame or a tuple (open, high, low,
    close) of array-likes (a tuple: a list of four would as well be four bars). A dict gives a dict with the same keys, a list a list in the same order;
    each result equals ``asi.compute`` of that item alone, bit for bit (a Series named "ASI" for a
    frame, a numpy array for arrays). Every input is checked before anything is computed; an error
    names the key or position at fault. The GIL is released while the plug-in computes, so the
    threads compute at once.

    A frame is computed in the order of its time, as ``asi.compute`` computes it (``time=`` as
    there): newest first is computed oldest first with a warning naming the symbol, a time out of
    order is refused; tuples of arrays are taken in their order.
    """
    if isinstance(symbols, Mapping):
        keys = list(symbols.keys())
        items = list(symbols.values())
    elif isinstance(symbols, (list, tuple)):
        keys = None
        items = list(symbols)
    else:
        raise TypeError(f"compute_many() takes a dict or a list of frames or (open, high, low, close) tuples, "
                        f"not {type(symbols).__name__}")
    threads = thread_count(threads)
    loaded = _plugin.load(plugin)

    inputs = []
    for position, item in enumerate(items):
        try:
            if _is_frame(item):
                prices, falling = frame_bars(item, columns, time, f"compute_many: {_where(keys, position)}",
                                             stacklevel=2)
                inputs.append((item, prices, falling))
            elif isinstance(item, tuple) and len(item) == 4:
                inputs.append((None, price_arrays(*item), False))
            elif isinstance(item, list):
                # Four rows (bars) and four columns look alike in a list: a tuple says columns.
                raise TypeError(f"a list of {len(item)} is neither a DataFrame nor a tuple (open, high, low, close) "
                                f"of columns; rows of bars give their columns as tuple(zip(*rows))")
            else:
                raise TypeError(f"a DataFrame or a tuple (open, high, low, close), not {type(item).__name__}")
        except (TypeError, ValueError, KeyError) as error:
            message = error.args[0] if isinstance(error, KeyError) else str(error)
            raise type(error)(f"compute_many: {_where(keys, position)}: {message}") from None

    def one(position: int) -> Any:
        frame, arrays, falling = inputs[position]
        try:
            values = _asi.compute(loaded, *arrays)
        except _asi.PluginError as error:
            raise _asi.PluginError(f"compute_many: {_where(keys, position)}: {error}") from None
        return values if frame is None else frame_series(frame, values, falling)

    with ThreadPoolExecutor(max_workers=threads or os.cpu_count() or 1) as pool:
        results = list(pool.map(one, range(len(inputs))))
    return dict(zip(keys, results)) if keys is not None else results


def _where(keys: list[Any] | None, position: int) -> str:
    return f"symbol {keys[position]!r}" if keys is not None else f"item {position}"
