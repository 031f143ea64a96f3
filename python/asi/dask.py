"""asi.dask: the indicator per symbol over a Dask DataFrame, on one machine or a cluster.

Imported on its own (``import asi.dask``), where dask is installed; every worker needs the asi
package installed too.
"""

from __future__ import annotations

import os
from typing import Any, Mapping

import dask
import dask.dataframe as dd
import numpy as np
import pandas as pd

from . import _asi, _plugin
from ._columns import find_columns, frame_prices
from ._compute import TIME_RULE
from ._time import TimeKey, no_time, orderable, time_key

CALLER = "asi.dask.compute"


def compute(ddf: dd.DataFrame, by: str = "symbol", *, time: Any = None, columns: Mapping[str, str] | None = None,
            plugin: str | os.PathLike[str] | None = None) -> dd.DataFrame:
    """The ASI of every row of ``ddf``, computed per symbol: a lazy Dask DataFrame.

    ``by`` names the symbol column, or the index (a categorical one is taken too).
{time}

    With a time, each symbol's rows are put in time order inside the task that computes it, so the
    rows may come in any order and any partitioning: a frame whose symbols are not together is
    shuffled by symbol first (``ddf.shuffle``), and a time that repeats within a symbol, or is
    missing, is refused with a ValueError naming the symbol. With no time, the rows' order is the
    bars' order, which no shuffle keeps: the rows of one symbol must then be together, symbol after
    symbol in ascending order through the partitions (as a frame written or read symbol by symbol
    is), and a frame not so is refused with a ValueError. In both cases a symbol whose rows run
    into the next partition is gathered into one (``set_index(sorted=True)``), never computed in
    two halves.

    The result is indexed by the symbol and has the column "ASI" after the time (a column of the
    time's name, "time" for an unnamed index), so that it joins back onto the input by symbol and
    time; each symbol's values are bit for bit ``asi.compute`` of its bars in time order. ``columns``
    and ``plugin`` are those of ``asi.compute``; ``plugin`` must then be a path every worker has.
    """
    if by not in ddf.columns and ddf.index.name != by:
        raise KeyError(f"{CALLER}: by={by!r} names neither a column ({', '.join(map(str, ddf.columns))}) "
                       f"nor the index ({ddf.index.name!r})")
    find_columns(ddf._meta, columns)   # a missing column is refused now, not on a worker
    try:
        key = time_key(ddf._meta, time)
    except (KeyError, TypeError, ValueError) as error:
        raise type(error)(f"{CALLER}: {error.args[0]}") from None
    if key is not None and key.name == by:
        raise ValueError(f"{CALLER}: time={key.name!r} is the symbol (by=) itself")

    # The time as a column, kept in the result; the symbol becomes the index.
    if key is not None and key.in_index:
        ddf = ddf.reset_index()
        key = TimeKey("time" if key.name is None else key.name, False)
        if key.name not in ddf.columns:
            ddf = ddf.rename(columns={"index": key.name})
    if by not in ddf.columns and isinstance(ddf._meta.index.dtype, pd.CategoricalDtype):
        ddf = ddf.reset_index()
    if by in ddf.columns and isinstance(ddf._meta[by].dtype, pd.CategoricalDtype):
        # The categories' own values, which order and hash alike in every partition.
        ddf = ddf.assign(**{by: ddf[by].astype(ddf._meta[by].dtype.categories.dtype)})

    if not (by not in ddf.columns and _apart(ddf)):
        if by not in ddf.columns:
            ddf = ddf.reset_index()
        ddf = _by_symbol(ddf, by, key is not None)
    time_name = None if key is None else key.name
    meta = _result(ddf._meta, by, time_name, np.array([], dtype=np.float64))
    return ddf.map_partitions(_partition, by, time_name, columns, _plugin.path_of(plugin), meta=meta)


def _partition(frame: pd.DataFrame, by: str, time: Any, columns: Mapping[str, str] | None,
               plugin: str | None) -> pd.DataFrame:
    """The ASI of each symbol of one partition, on a worker."""
    symbols = pd.Index(frame[by]) if by in frame.columns else frame.index
    if time is None and not symbols.is_monotonic_increasing:
        # dask's sorted index checks the partitions' first and last symbols only.
        raise ValueError(_unsorted(by, "a partition's symbols are not in order"))
    if no_time(symbols) is not None:
        raise ValueError(f"{CALLER}: a row has no symbol in {by!r}: every bar needs one")
    values = np.empty(len(frame), dtype=np.float64)
    if len(frame):
        loaded = _plugin.load(plugin)
        prices = frame_prices(frame, columns)
        times = None if time is None else pd.Index(frame[time])
        rows = pd.Series(np.arange(len(frame)), index=symbols)
        for name, positions in rows.groupby(level=0, sort=False).indices.items():
            if times is not None:
                positions = _in_time_order(name, positions, times)
            values[positions] = _asi.compute(loaded, *(price[positions] for price in prices))
    return _result(frame, by, time, values)


def _in_time_order(symbol: Any, positions: np.ndarray, times: pd.Index) -> np.ndarray:
    """A symbol's rows, by their time; ValueError for a time that is missing or repeats."""
    own = times[positions]
    gap = no_time(own)
    if gap is not None:
        raise ValueError(f"{CALLER}: symbol {symbol!r} has a row with no time ({times.name!r} is missing)")
    stamps = orderable(own)
    order = np.argsort(stamps, kind="stable")
    ordered = stamps[order]
    same = ordered[1:] == ordered[:-1]
    if same.any():
        repeated = own[order[int(np.argmax(same))]]
        raise ValueError(f"{CALLER}: symbol {symbol!r} has two rows at time {repeated} ({times.name!r}): every bar "
                         f"needs a time of its own")
    return positions[order]


def _result(frame: pd.DataFrame, by: str, time: Any, values: np.ndarray) -> pd.DataFrame:
    symbols = pd.Index(frame[by]) if by in frame.columns else frame.index
    columns = {} if time is None else {time: frame[time].array}
    columns["ASI"] = values
    return pd.DataFrame(columns, index=pd.Index(symbols, name=by))


def _by_symbol(ddf: dd.DataFrame, by: str, timed: bool) -> dd.DataFrame:
    """ddf with every symbol's rows in one partition, and their order kept where no time orders them.

    One pass over the partitions' first and last symbols decides. Partitions whose symbols follow
    one another are indexed by symbol in place (a symbol that runs into the next partition is moved
    whole into one, its rows in order); otherwise, with a time, the rows are shuffled by symbol, and
    without one the frame is refused. (dask's own check of a sorted index compares the partitions'
    first symbols with one another and their last ones likewise, which passes partitions that each
    hold every symbol.)
    """
    spans = dask.compute(*(dask.delayed(_span)(part) for part in ddf[by].to_delayed()))
    if any(missing for *_, missing in spans):
        raise ValueError(f"{CALLER}: a row has no symbol in {by!r}: every bar needs one")
    held = [(first, last) for first, last, length, _ in spans if length]
    pairs = list(zip(held[:-1], held[1:]))
    if all(before[1] <= after[0] for before, after in pairs):
        if len(held) == len(spans) and all(before[1] < after[0] for before, after in pairs) and held:
            # No symbol runs across an edge: the divisions are known already.
            return ddf.set_index(by, sorted=True, divisions=[first for first, _ in held] + [held[-1][1]])
        return ddf.set_index(by, sorted=True)
    if not timed:
        shown = ", ".join(f"{first!r} to {last!r}" for first, last in held[:4])
        raise ValueError(_unsorted(by, f"the partitions hold {shown}{', ...' if len(held) > 4 else ''}"))
    # Each symbol's rows into one partition, in whatever order: the time orders them there.
    return ddf.shuffle(by)


def _span(symbols: pd.Series) -> tuple[Any, Any, int, bool]:
    """A partition's first and last symbol, its length, and whether a symbol is missing."""
    held = symbols.dropna()
    missing = len(held) < len(symbols)
    if not len(held):
        return None, None, 0, missing
    return held.min(), held.max(), len(held), missing


def _apart(ddf: dd.DataFrame) -> bool:
    """Whether the index's divisions keep every symbol in one partition: known and strictly rising
    (partition i holds the symbols from divisions[i] up to, not including, divisions[i + 1])."""
    divisions = ddf.divisions
    return ddf.known_divisions and all(a < b for a, b in zip(divisions[:-2], divisions[1:-1]))


def _unsorted(by: str, reason: str) -> str:
    return (f"{CALLER}: the rows are not in {by!r} order through the partitions ({reason}), and with no time the "
            f"rows' order is the bars' order, which a shuffle (set_index, sort_values) does not keep: name the "
            f"column or index level that orders each symbol's bars with time= (the rows may then come in any "
            f"order)")


if compute.__doc__:   # none under python -OO
    compute.__doc__ = compute.__doc__.replace("{time}", TIME_RULE)
