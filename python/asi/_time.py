"""The time that orders a frame's bars: found, checked, and turned into the order Execute needs.

The plug-in computes the bars in the order it is given them, and a running total computed in
another order is a plausible, wrong series. So a frame's time, where it has one, decides the order:
its datetime index (or index level), else its one datetime column, or what ``time=`` names.
"""

from __future__ import annotations

from typing import Any, NamedTuple

import numpy as np
import pandas as pd

class TimeKey(NamedTuple):
    """Where a frame's time is: a column, or the index (a level of it)."""
    name: Any
    in_index: bool

    def __str__(self) -> str:
        if self.in_index:
            return "the index" if self.name is None else f"index {self.name!r}"
        return f"column {self.name!r}"

    def sort_hint(self) -> str:
        return "frame.sort_index()" if self.in_index else f"frame.sort_values({self.name!r})"


def _is_datetime(dtype: Any) -> bool:
    return bool(pd.api.types.is_datetime64_any_dtype(dtype))


def time_key(meta: Any, time: Any) -> TimeKey | None:
    """The time of a pandas frame or of a Dask frame's meta, or None for the rows' own order."""
    if time is False:
        return None
    index = meta.index
    if time is None:
        if isinstance(index, pd.MultiIndex):
            dated = [name for name, level in zip(index.names, index.levels) if _is_datetime(level.dtype)]
            if len(dated) == 1:
                return TimeKey(dated[0], True)
        elif _is_datetime(index.dtype):
            return TimeKey(index.name, True)
        dated = [name for name in meta.columns if _is_datetime(meta[name].dtype)]
        if len(dated) > 1:
            raise ValueError(f"the frame has several datetime columns ({', '.join(map(repr, dated))}): "
                             f"name the one that orders the bars with time=")
        return TimeKey(dated[0], False) if dated else None
    if isinstance(time, (bool, np.bool_)):
        raise TypeError(f"time= takes a column or index level name, or False; not {time!r}")
    if time in meta.columns:
        return TimeKey(time, False)
    if time in index.names:
        return TimeKey(time, True)
    raise KeyError(f"time={time!r} names neither a column ({', '.join(map(str, meta.columns))}) "
                   f"nor an index level ({', '.join(map(repr, index.names))})")


def time_values(frame: pd.DataFrame, key: TimeKey) -> pd.Index:
    if not key.in_index:
        return pd.Index(frame[key.name])
    if isinstance(frame.index, pd.MultiIndex):
        return frame.index.get_level_values(key.name)
    return frame.index


def orderable(times: pd.Index) -> np.ndarray:
    """The times as a numpy array that compares as they do (datetimes as int64 nanoseconds)."""
    return np.asarray(times.asi8) if _is_datetime(times.dtype) else np.asarray(times)


def no_time(times: pd.Index) -> int | None:
    """The position of the first missing time (NaT, NaN, None), if any."""
    gaps = np.asarray(times.isna())
    return int(np.argmax(gaps)) if gaps.any() else None


def frame_order(frame: pd.DataFrame, time: Any) -> tuple[TimeKey | None, bool]:
    """The time of a pandas frame and whether its bars run newest first.

    Rising throughout: (key, False). Falling throughout: (key, True), to be computed oldest first.
    A time that repeats, is missing, or falls somewhere and rises elsewhere: ValueError naming the
    first row where it does, as barhost refuses such a file.
    """
    key = time_key(frame, time)
    if key is None:
        return None, False
    times = time_values(frame, key)
    gap = no_time(times)
    if gap is not None:
        raise ValueError(f"row {gap} (frame.iloc[{gap}]) has no time in {key}: every bar needs one")
    values = orderable(times)
    if len(values) < 2:
        return key, False
    rises = values[1:] > values[:-1]
    same = values[1:] == values[:-1]
    if same.any():
        row = int(np.argmax(same)) + 1
        raise ValueError(f"time {times[row]} of row {row} (frame.iloc[{row}]) repeats the time of row "
                         f"{row - 1} in {key}: every bar needs a time of its own")
    falling = not rises[0]
    wrong = rises if falling else ~rises
    if not wrong.any():
        return key, falling
    row = int(np.argmax(wrong)) + 1
    if falling:
        reason = (f"is later than {times[row - 1]} of row {row - 1}, but the rows before run newest first; "
                  f"rows must be in one time order")
    else:
        reason = f"is earlier than {times[row - 1]} of row {row - 1}; times must rise from row to row"
    raise ValueError(f"time out of order in {key}: {times[row]} of row {row} (frame.iloc[{row}]) "
                     f"{reason} (sort the bars by time first: {key.sort_hint()})")


def newest_first(caller: str, key: TimeKey) -> str:
    return (f"{caller}: the rows run newest first ({key} falls throughout): the bars were computed oldest "
            f"first, and each value stands on its own row of the frame")
