"""asi.read_bars: a file read by barhost's reader into a DataFrame."""

from __future__ import annotations

import os
import warnings
from typing import Any, Mapping

from . import _asi, _plugin
from ._columns import columns_text

# Each keyword and the barhost option it is; the option's own parsing and checks apply.
_OPTIONS = {
    "delimiter": "--delimiter",
    "decimal_comma": "--decimal-comma",
    "thousands": "--thousands",
    "columns": "--columns",
    "skip_lines": "--skip-lines",
    "comment": "--comment",
    "date_format": "--date-format",
    "epoch": "--epoch",
    "header": "--header",
    "skip_invalid": "--skip-invalid",
    "threads": "--jobs",
}


def read_bars(path: str | os.PathLike[str], *, delimiter: str | None = None, decimal_comma: bool = False,
              thousands: str | None = None, columns: Mapping[str, str] | str | None = None,
              skip_lines: int | None = None, comment: str | None = None, date_format: str | None = None,
              epoch: str | None = None, header: str | None = None, skip_invalid: bool = False,
              threads: int | None = None) -> Any:
    """The bars of a CSV file (plain or gzip) as barhost reads them, in a DataFrame indexed by time.

    Every layout barhost reads is read here, with the same options under Python names:
    ``delimiter`` (, ; | or "tab"), ``decimal_comma``, ``thousands``, ``columns`` (a dict such as
    ``{"time": "Gmt time", "close": "Last"}``), ``skip_lines``, ``comment``, ``date_format``
    (e.g. "%d/%m/%Y"), ``epoch`` ("s" or "ms"), ``header`` (the header line of a file without one),
    ``skip_invalid`` (drop rows whose prices are missing) and ``threads`` (for a large file).

    The frame has columns Open, High, Low, Close, each exactly the double its decimal text denotes
    (pandas' read_csv rounds some to a neighbouring double unless given
    ``float_precision="round_trip"``). Its index is the file's time column as datetime64 (tz-aware
    UTC where the times carry an offset or are epoch times, naive otherwise), or a RangeIndex for
    a file without one. What the reader noticed (a separator picked, rows skipped, bars whose high
    is below the low, ...) is issued as warnings and kept in ``frame.attrs["notes"]``.

    Raises asi.ReadError (a ValueError) naming the file, line and column for content it cannot
    read, OSError for a file that cannot be opened, ValueError for an option it does not take.
    """
    given = {"delimiter": delimiter, "decimal_comma": decimal_comma, "thousands": thousands, "columns": columns,
             "skip_lines": skip_lines, "comment": comment, "date_format": date_format, "epoch": epoch,
             "header": header, "skip_invalid": skip_invalid, "threads": threads}
    arguments: list[str] = []
    for name, value in given.items():
        if value is None or value is False:
            continue
        option = _OPTIONS[name]
        if value is True:
            arguments.append(option)
            continue
        if name == "columns":
            value = columns_text(value)
        arguments += [option, str(value)]
    try:
        read = _asi.read_bars(os.fspath(path), arguments, _plugin.load(None))
    except _asi.ReadError as error:
        raise _asi.ReadError(_keywords(str(error))) from None
    except OSError:
        raise
    except ValueError as error:
        raise ValueError(f"read_bars: {_keywords(str(error))}") from None

    import pandas as pd
    if read["time"] is None:
        index = pd.RangeIndex(len(read["open"]))
    else:
        index = pd.DatetimeIndex(read["time"].astype("datetime64[s]"), name=read["time_header"])
        if read["utc"]:
            index = index.tz_localize("UTC")
    frame = pd.DataFrame({"Open": read["open"], "High": read["high"], "Low": read["low"], "Close": read["close"]},
                         index=index, copy=False)
    notes = [_keywords(line.removeprefix("barhost: ")) for line in read["messages"].splitlines() if line]
    frame.attrs["notes"] = notes
    for note in notes:
        warnings.warn(note, stacklevel=2)
    return frame


def _keywords(message: str) -> str:
    """barhost's message, with its options named by read_bars' keywords."""
    for name, option in _OPTIONS.items():
        message = message.replace(option + " ", name + "= ").replace(option, name + "=")
    return message
