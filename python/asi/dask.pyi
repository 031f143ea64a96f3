import os
from typing import Mapping

from dask.dataframe.core import DataFrame, Series

def compute(ddf: DataFrame, by: str = ..., *, columns: Mapping[str, str] | None = ...,
            plugin: str | os.PathLike[str] | None = ...) -> Series: ...
