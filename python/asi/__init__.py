"""The accumulation swing index (ASI), computed by the real ASI plug-in on numpy and pandas data.

- ``asi.compute(open, high, low, close)`` or ``asi.compute(frame)``: every bar at once;
- ``asi.Indicator``: bars appended and revised live, bit for bit what compute gives;
- ``asi.compute_many(...)``: many symbols on a thread pool;
- ``asi.read_bars(path)``: a file read by barhost's reader, into a DataFrame;
- ``asi.dask.compute(ddf, by="symbol")`` (import asi.dask): per symbol on a Dask cluster.

The package carries the plug-in (``asi.PLUGIN``) and the host library it runs in; nothing computes
the formula but the plug-in.
"""

from ._asi import PluginError, ReadError, __version__
from ._compute import compute
from ._indicator import Indicator
from ._many import compute_many
from ._plugin import PACKAGED_PLUGIN as PLUGIN
from ._read import read_bars

__all__ = ["compute", "compute_many", "Indicator", "read_bars", "PluginError", "ReadError", "PLUGIN"]
