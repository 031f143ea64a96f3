"""Turning array-likes into the float64 arrays the binding takes, with errors that name the argument."""

from __future__ import annotations

import collections.abc
import numbers
import operator
from typing import Any

import numpy as np

PRICE_NAMES = ("open", "high", "low", "close")

MASKED_RULE = """\
    A masked numpy array's masked bars go in as NaN (with what NaN does, above), never as the values
    hidden under the mask."""


def price_array(name: str, value: Any, empty: bool = False) -> np.ndarray:
    """``value`` as a 1-D contiguous float64 array; TypeError or ValueError naming ``name``. An empty
    one is refused unless ``empty``."""
    if isinstance(value, collections.abc.Iterator):
        raise TypeError(f"{name} is {_given(value)}, which can be read once only: make it a list or an array first "
                        f"(list(...), numpy.fromiter(...))")
    if np.ma.isMaskedArray(value):
        if value.dtype.kind in "iuf":
            value = np.ma.filled(value.astype(np.float64), np.nan)   # a masked bar is a missing price
        else:
            value = np.ma.getdata(value)
    elif hasattr(value, "to_numpy") and not isinstance(value, np.ndarray):
        # A pandas Series or Index, as it holds its data; a nullable Int64 or Float64 one with NA as NaN.
        dtype = getattr(value, "dtype", None)
        if not isinstance(dtype, np.dtype) and getattr(dtype, "kind", "O") in "iuf":
            value = value.to_numpy(dtype=np.float64, na_value=np.nan)
        else:
            value = value.to_numpy()
    try:
        array = np.asarray(value)
    except (TypeError, ValueError) as error:
        raise TypeError(f"{name}: not an array of numbers ({error})") from None
    if array.dtype.kind not in "iuf":
        raise TypeError(f"{name} must hold real numbers, not {_kind(array)}")
    if array.ndim != 1:
        raise ValueError(f"{name} must be 1-D, not of shape {array.shape}")
    if array.size == 0 and not empty:
        raise ValueError(f"{name} is empty: there are no bars to compute")
    return np.ascontiguousarray(array, dtype=np.float64)


def price_arrays(open: Any, high: Any, low: Any, close: Any, empty: bool = False) -> tuple[np.ndarray, ...]:
    arrays = tuple(price_array(name, value, empty) for name, value in zip(PRICE_NAMES, (open, high, low, close)))
    lengths = [len(array) for array in arrays]
    if len(set(lengths)) > 1:
        told = ", ".join(f"{name} {length}" for name, length in zip(PRICE_NAMES, lengths))
        raise ValueError(f"open, high, low and close must be of one length, not {told}")
    return arrays


def bar_prices(open: Any, high: Any, low: Any, close: Any) -> tuple[float, float, float, float]:
    """One bar's prices as floats; TypeError naming the price that is not a real number."""
    return tuple(bar_price(name, value) for name, value in zip(PRICE_NAMES, (open, high, low, close)))


def bar_price(name: str, value: Any) -> float:
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, (numbers.Real, np.integer, np.floating)):
        if isinstance(value, np.ndarray) and value.ndim == 0 and value.dtype.kind in "iuf":
            return float(value)
        raise TypeError(f"{name} must be a real number, not {_given(value)}")
    try:
        return float(value)
    except OverflowError:
        raise ValueError(f"{name} is too large for a double: {value!r}") from None


def thread_count(threads: Any) -> int | None:
    """``threads=`` as an int of at least 1 (any integer type), or None."""
    if threads is None:
        return None
    try:
        count = None if isinstance(threads, (bool, np.bool_)) else operator.index(threads)
    except TypeError:
        count = None
    if count is None or count < 1:
        raise ValueError(f"threads= wants a number of threads of at least 1, not {_given(threads)}")
    return count


def _given(value: Any) -> str:
    """What a value is, as a user would recognise it: its type and, shortly, itself."""
    kind = type(value)
    if isinstance(value, (bool, np.bool_)):
        return f"a boolean ({value!r})"
    if isinstance(value, collections.abc.Generator):
        return "a generator"
    if isinstance(value, collections.abc.Iterator):
        return f"an iterator ({kind.__name__})"
    name = kind.__qualname__ if kind.__module__ == "builtins" else f"{kind.__module__}.{kind.__qualname__}"
    shown = repr(value)
    return f"{name} ({shown if len(shown) <= 40 else shown[:37] + '...'})"


def _kind(array: np.ndarray) -> str:
    if array.dtype == object:
        if array.ndim == 0:
            return _given(array.item())
        for item in array.flat:
            if isinstance(item, (bool, np.bool_)) or not isinstance(item, (numbers.Real, np.integer, np.floating)):
                return f"Python objects such as {_given(item)}"
        return "Python objects (dtype object)"
    if array.dtype.kind == "b":
        return "booleans"
    if array.dtype.kind in "Mm":
        return f"{'datetimes' if array.dtype.kind == 'M' else 'time spans'} ({array.dtype}): is it the time column?"
    return f"dtype {array.dtype}"
