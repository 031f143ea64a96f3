"""A DataFrame's price columns, found by barhost's own rules for header names."""

from __future__ import annotations

from typing import Any, Mapping

import numpy as np

from . import _asi
from ._prices import PRICE_NAMES, price_arrays


def columns_text(columns: Mapping[str, str] | str | None) -> str:
    """``{"close": "Settle, USD"}`` as barhost's --columns takes it: ``close="Settle, USD"``."""
    if columns is None or isinstance(columns, str):
        return columns or ""
    if not isinstance(columns, Mapping):
        raise TypeError(f"columns= wants a dict such as {{'close': 'Settle'}}, not {type(columns).__name__}")
    quoted = (str(name).replace('"', '""') for name in columns.values())
    return ",".join(f'{key}="{name}"' for key, name in zip(columns.keys(), quoted))


def find_columns(frame: Any, columns: Mapping[str, str] | None) -> dict[str, int]:
    """Positions of the open, high, low and close columns of ``frame``.

    Names match as barhost matches a file's header (any case, blanks around them ignored; Close
    also as Last, Settle, Price ...); ``columns`` names any of them itself, e.g.
    ``{"close": "Settle"}``.
    """
    headers = [str(name) for name in frame.columns]
    try:
        return _asi.map_columns(headers, columns_text(columns))
    except _asi.ColumnError as error:
        raise KeyError(f"DataFrame columns: {error.args[0]}") from None
    except ValueError as error:
        raise ValueError(str(error)) from None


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
