"""Loading the plug-in: the ASI build that ships in the package, or another build by path."""

from __future__ import annotations

import os
import threading

from . import _asi

# The plug-in beside this file, in the package (ASI.so; ASI.dll where hosts of this kind run).
PACKAGED_PLUGIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ASI.so")

_loaded: dict[str, _asi.Plugin] = {}
_lock = threading.Lock()


def load(plugin: str | os.PathLike[str] | None) -> _asi.Plugin:
    """The plug-in at path ``plugin`` (the packaged ASI build for None), loaded once per process."""
    path = path_of(plugin) or PACKAGED_PLUGIN
    with _lock:
        found = _loaded.get(path)
        if found is None:
            try:
                found = _asi.Plugin(path)
            except RuntimeError as error:
                raise OSError(f"plugin={os.fspath(plugin) if plugin is not None else path!r}: {error}") from None
            _loaded[path] = found
        return found


def path_of(plugin: str | os.PathLike[str] | None) -> str | None:
    """The absolute path of ``plugin`` (None for the packaged build): what an Indicator keeps to load
    its plug-in again in another process."""
    if plugin is None:
        return None
    if not isinstance(plugin, (str, bytes, os.PathLike)):
        raise TypeError(f"plugin= takes the path of a build of the ASI plug-in (a str or os.PathLike), "
                        f"not {type(plugin).__name__} ({plugin!r})")
    path = os.fsdecode(os.fspath(plugin))
    if not path:
        raise ValueError("plugin='' names no file: give the path of a build of the ASI plug-in, or leave plugin= "
                         "out for the packaged one")
    return os.path.abspath(path)
