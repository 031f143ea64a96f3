import os
from typing import Any, Mapping, Sequence, overload

import numpy as np
import numpy.typing as npt
import pandas as pd

__version__: str
PLUGIN: str

_PathLike = str | os.PathLike[str]
_Prices = npt.ArrayLike | pd.Series

class PluginError(RuntimeError): ...
class ReadError(ValueError):
    code: str
    line: int
    column: int
    keywords: tuple[str, ...]

@overload
def compute(open: pd.DataFrame, *, columns: Mapping[str, str] | None = ..., time: Any = ...,
            plugin: _PathLike | None = ...) -> pd.Series: ...
@overload
def compute(open: _Prices, high: _Prices, low: _Prices, close: _Prices, *,
            plugin: _PathLike | None = ...) -> npt.NDArray[np.float64]: ...

_Symbol = pd.DataFrame | tuple[_Prices, _Prices, _Prices, _Prices]

@overload
def compute_many(symbols: Mapping[Any, _Symbol], *, threads: int | None = ..., columns: Mapping[str, str] | None = ...,
                 time: Any = ..., plugin: _PathLike | None = ...) -> dict[Any, pd.Series | npt.NDArray[np.float64]]: ...
@overload
def compute_many(symbols: Sequence[_Symbol], *, threads: int | None = ..., columns: Mapping[str, str] | None = ...,
                 time: Any = ..., plugin: _PathLike | None = ...) -> list[pd.Series | npt.NDArray[np.float64]]: ...

def read_bars(path: _PathLike, *, delimiter: str | None = ..., decimal_comma: bool = ..., thousands: str | None = ...,
              columns: Mapping[str, str] | str | None = ..., skip_lines: int | None = ..., comment: str | None = ...,
              date_format: str | None = ..., epoch: str | None = ..., header: str | None = ...,
              skip_invalid: bool = ..., threads: int | None = ...) -> pd.DataFrame: ...

class Indicator:
    def __init__(self, *, plugin: _PathLike | None = ...) -> None: ...
    def append(self, open: float, high: float, low: float, close: float) -> float: ...
    def update(self, open: float, high: float, low: float, close: float) -> float: ...
    def extend(self, open: _Prices, high: _Prices, low: _Prices, close: _Prices) -> npt.NDArray[np.float64]: ...
    @property
    def values(self) -> npt.NDArray[np.float64]: ...
    @property
    def bars(self) -> tuple[npt.NDArray[np.float64], npt.NDArray[np.float64], npt.NDArray[np.float64],
                            npt.NDArray[np.float64]]: ...
    def __len__(self) -> int: ...
    def __eq__(self, other: object) -> bool: ...
