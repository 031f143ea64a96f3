"""Turning array-likes into the float64 arrays the binding takes, with errors that name the argument."""

from __future__ import annotations

from typing import Any

import numpy as np

PRICE_NAMES = ("open", "high", "low", "close")


def price_array(name: str, value: Any) -> np.ndarray:
    """``value`` as a 1-D contiguous float64 array; TypeError or ValueError naming ``name``."""
    if hasattr(value, "to_numpy") and not isinstance(value, np.ndarray):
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
    if array.size == 0:
        raise ValueError(f"{name} is empty: there are no bars to compute")
    return np.ascontiguousarray(array, dtype=np.float64)


def price_arrays(open: Any, high: Any, low: Any, close: Any) -> tuple[np.ndarray, ...]:
    arrays = tuple(price_array(name, value) for name, value in zip(PRICE_NAMES, (open, high, low, close)))
    lengths = [len(array) for array in arrays]
    if len(set(lengths)) > 1:
        told = ", ".join(f"{name} {length}" for name, length in zip(PRICE_NAMES, lengths))
        raise ValueError(f"open, high, low and close must be of one length, not {told}")
    return arrays


def _kind(array: np.ndarray) -> str:
    if array.dtype == object:
        return "Python objects (dtype object: strings, None or mixed values?)"
    if array.dtype.kind == "b":
        return "booleans"
    return f"dtype {array.dtype}"
