"""asi.dask: the indicator per symbol over a Dask DataFrame, on one machine or a cluster.

Imported on its own (``import asi.dask``), where dask is installed; every worker needs the asi
package installed too.
"""

from __future__ import annotations

import os
from typing import Any, Mapping

import dask.dataframe as dd
import numpy as np
import pandas as pd

from . import _asi, _plugin
from ._columns import find_columns, frame_prices


def compute(ddf: dd.DataFrame, by: str = "symbol", *, columns: Mapping[str, str] | None = None,
            plugin: str | os.PathLike[str] | None = None) -> dd.Series:
    """The ASI of every row of ``ddf``, computed per symbol: a lazy dask Series named "ASI".

    ``by`` names the symbol column, or the index. An index whose divisions are known and rise
    strictly is taken as it is; otherwise each symbol's rows must be in time order, and
    the rows of one symbol together, symbol after symbol in ascending order through the
    partitions (as a frame written or read symbol by symbol is); a symbol whose rows run into the
    next partition is gathered into one (dask's ``set_index(sorted=True)``: no shuffle), never
    computed in two halves. A frame not sorted so is refused with a ValueError; sort it once with
    ``ddf.set_index(by)`` (a shuffle). The result is indexed by the symbol, in the rows' order;
    each symbol's values are bit for bit ``asi.compute`` of its rows. ``columns`` and ``plugin``
    are those of ``asi.compute``; ``plugin`` must then be a path every worker has.
    """
    if by not in ddf.columns and ddf.index.name != by:
        raise KeyError(f"asi.dask.compute: by={by!r} names neither a column "
                       f"({', '.join(map(str, ddf.columns))}) nor the index ({ddf.index.name!r})")
    if not (ddf.index.name == by and _apart(ddf)):
        if by not in ddf.columns:
            ddf = ddf.reset_index()
        # One pass over the partitions' first and last symbols; a symbol that runs into the next
        # partition is moved whole into one, with its rows in order.
        try:
            ddf = ddf.set_index(by, sorted=True)
        except ValueError as error:
            raise ValueError(_unsorted(by, _reason(error))) from None
    find_columns(ddf._meta, columns)   # a missing column is refused now, not on a worker
    meta = pd.Series(np.array([], dtype=np.float64), index=ddf._meta.index, name="ASI")
    return ddf.map_partitions(_partition, by, columns, _plugin.path_of(plugin), meta=meta)


def _partition(frame: pd.DataFrame, by: str, columns: Mapping[str, str] | None, plugin: str | None) -> pd.Series:
    """The ASI of each symbol of one partition, on a worker."""
    # dask's sorted index checks the partitions' first and last symbols only.
    if not frame.index.is_monotonic_increasing:
        raise ValueError(_unsorted(by, "a partition's symbols are not in order"))
    values = np.empty(len(frame), dtype=np.float64)
    if len(frame):
        loaded = _plugin.load(plugin)
        prices = frame_prices(frame, columns)
        for positions in frame.groupby(level=0, sort=False).indices.values():
            values[positions] = _asi.compute(loaded, *(price[positions] for price in prices))
    return pd.Series(values, index=frame.index, name="ASI")


def _apart(ddf: dd.DataFrame) -> bool:
    """Whether the index's divisions keep every symbol in one partition: known and strictly rising
    (partition i holds the symbols from divisions[i] up to, not including, divisions[i + 1])."""
    divisions = ddf.divisions
    return ddf.known_divisions and all(a < b for a, b in zip(divisions[:-2], divisions[1:-1]))


def _unsorted(by: str, reason: str) -> str:
    return (f"asi.dask.compute: the rows are not in {by!r} order through the partitions, so a symbol could be "
            f"computed in pieces ({reason}); sort them once with ddf.set_index({by!r}) (a shuffle) first")


def _reason(error: ValueError) -> str:
    return str(error.args[0]) if error.args else str(error)
