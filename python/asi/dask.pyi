import os
from typing import Any, Mapping

from dask.dataframe.core import DataFrame

def compute(ddf: DataFrame, by: str = ..., *, time: Any = ..., columns: Mapping[str, str] | None = ...,
            plugin: str | os.PathLike[str] | None = ...) -> DataFrame: ...
