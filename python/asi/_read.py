"""asi.read_bars: a file read by barhost's reader into a DataFrame."""

from __future__ import annotations

import os
import warnings
from typing import Any, Mapping

from . import _asi


def read_bars(path: str | os.PathLike[str], *, delimiter: str | None = None, decimal_comma: bool = False,
              thousands: str | None = None, columns: Mapping[str, str] | str | None = None,
              skip_lines: int | None = None, comment: str | None = None, date_format: str | None = None,
              epoch: str | None = None, header: str | None = None, skip_invalid: bool = False,
              threads: int | None = None) -> Any:
    """The bars of a CSV file (plain or gzip) as barhost reads them, in a DataFrame indexed by time.

    Every layout barhost reads is read here, with the same settings as keywords: ``delimiter``
    (",", ";", "|" or "tab"; picked from the header by default), ``decimal_comma`` (prices such as
    1,5), ``thousands`` (",", ".", "'" or " ": a separator accepted in prices), ``columns`` (the
    header names of the columns, such as ``{"time": "Gmt time", "close": "Last"}``),
    ``skip_lines`` (lines above the header), ``comment`` (the character that starts comment
    lines), ``date_format`` (the order of dates such as 03/01/2024: "%m/%d/%Y", "%d/%m/%Y",
    "%d.%m.%y", "%d-%b-%Y" ...), ``epoch`` ("s", "ms", "us" or "ns": the unit of UNIX times;
    picked by their size by default), ``header`` (the header line of a file without one),
    ``skip_invalid`` (drop rows whose prices are missing) and ``threads`` (for a large file;
    every usable processor by default).

    Times are read in the forms exports write: 2024-03-01, 20240301, 2024.03.01,
    2024-03-01T09:30[:00][Z|+01:00| UTC| GMT], 20240301 093000, 27-Sep-2024, "Sep 27, 2024",
    2024-03-01 9:30 PM, a Date column with a Time column beside it, 03/01/2024, 1.3.2024 and
    3/1/24 (day or month first, picked from a day above 12 anywhere in the column, or from the one
    order in which the times rise, or given by ``date_format``; a two-digit year is 1969 to 2068),
    and UNIX times such as 1709251200. Times must rise from row to row; a file wholly newest first
    is read oldest first.

    The frame has columns Open, High, Low, Close, each exactly the double its decimal text denotes
    (pandas' read_csv rounds some to a neighbouring double unless given
    ``float_precision="round_trip"``). Its index is the file's time column as datetime64 (tz-aware
    UTC where the times carry an offset or are epoch times, naive otherwise), or a RangeIndex for
    a file without one. What the reader noticed (a separator picked, rows skipped, bars whose high
    is below the low, ...) is issued as warnings and kept in ``frame.attrs["notes"]``.

    Raises FileNotFoundError, IsADirectoryError, PermissionError (OSErrors, as open() raises
    them) for a file that cannot be opened or read; asi.ReadError (a ValueError) naming the file,
    line and column for content it cannot read, with the reason's ``code``, ``line``, ``column``
    and the ``keywords`` it names as attributes (a time outside what pandas can hold, 1677 to 2262,
    is one); TypeError for a keyword of the wrong type, ValueError for a value it does not take.
    """
    keywords = {"delimiter": delimiter, "decimal_comma": decimal_comma, "thousands": thousands, "columns": columns,
                "skip_lines": skip_lines, "comment": comment, "date_format": date_format, "epoch": epoch,
                "header": header, "skip_invalid": skip_invalid}
    threads = _threads(threads)
    import pandas as pd
    # Whole seconds inside what a DatetimeIndex of nanoseconds holds.
    times = (-(-pd.Timestamp.min.value // 10**9), pd.Timestamp.max.value // 10**9)
    name = os.fsdecode(path) if isinstance(path, (str, bytes, os.PathLike)) else path
    with open(path, "rb") as file:
        read = _asi.read_bars(file.fileno(), name, keywords, threads, times, "a pandas DatetimeIndex")

    if read["time"] is None:
        index = pd.RangeIndex(len(read["open"]))
    else:
        index = pd.DatetimeIndex(read["time"].astype("datetime64[s]"), name=read["time_header"])
        if read["utc"]:
            index = index.tz_localize("UTC")
    frame = pd.DataFrame({"Open": read["open"], "High": read["high"], "Low": read["low"], "Close": read["close"]},
                         index=index, copy=False)
    frame.attrs["notes"] = read["notes"]
    for note in read["notes"]:
        warnings.warn(note, stacklevel=2)
    return frame


def _threads(threads: Any) -> int:
    if threads is None:
        return len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count() or 1
    if isinstance(threads, bool) or not hasattr(threads, "__index__"):
        raise TypeError(f"read_bars: threads= wants a whole number, not {threads!r} ({type(threads).__name__})")
    if not 1 <= threads.__index__() <= 4096:
        raise ValueError(f"read_bars: threads= wants a number of threads from 1 to 4096, not {threads!r}")
    return threads.__index__()
