import os
from typing import Mapping

import dask.dataframe as dd

def compute(ddf: dd.DataFrame, by: str = ..., *, columns: Mapping[str, str] | None = ...,
            plugin: str | os.PathLike[str] | None = ...) -> dd.Series: ...
