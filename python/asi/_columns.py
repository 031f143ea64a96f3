"""A DataFrame's price columns, found by barhost's own rules for header names."""

from __future__ import annotations

from typing import Any, Mapping

import numpy as np

from . import _asi
from ._prices import PRICE_NAMES, price_arrays


def find_columns(frame: Any, columns: Mapping[str, str] | None) -> dict[str, int]:
    """Positions of the open, high, low and close columns of ``frame``.

    Names match as barhost matches a file's header (any case, blanks around them ignored; Close
    also as Last, Settle, Price ...); ``columns`` names any of them itself, e.g.
    ``{"close": "Settle"}``.
    """
    if columns is not None and not isinstance(columns, Mapping):
        raise TypeError(f"columns= wants a dict such as {{'close': 'Settle'}}, not {type(columns).__name__}")
    given = {str(key).lower(): str(value) for key, value in (columns or {}).items()}
    headers = [str(name) for name in frame.columns]
    try:
        return _asi.map_columns(headers, given)
    except _asi.ColumnError as error:
        # The reader's reason, told for a frame: its option is columns= here.
        reason = error.args[0].replace("the first line must name the columns, or --columns names them",
                                    "columns={'close': NAME, ...} names them").replace("--columns ", "columns= ")
        raise KeyError(f"DataFrame columns: {reason}") from None


def frame_prices(frame: Any, columns: Mapping[str, str] | None) -> tuple[np.ndarray, ...]:
    found = find_columns(frame, columns)
    values = []
    for name in PRICE_NAMES:
        column = frame.iloc[:, found[name]]
        if column.dtype == object:
            raise TypeError(f"column {frame.columns[found[name]]!r} ({name}) holds Python objects, not numbers: "
                            f"convert it first, e.g. with pandas.to_numeric")
        values.append(column)
    try:
        return price_arrays(*values)
    except (TypeError, ValueError) as error:
        label = {name: repr(str(frame.columns[found[name]])) for name in PRICE_NAMES}
        message = str(error)
        for name in PRICE_NAMES:
            if message.startswith(name):
                message = f"column {label[name]} ({name}){message[len(name):]}"
        raise type(error)(message) from None
