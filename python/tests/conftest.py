"""Where the tests find the sources' data and the build's test plug-ins (set by ctest)."""

import os
import pathlib

import pytest

SOURCE_DIR = pathlib.Path(os.environ.get("ASI_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
DATA_FILES = sorted((SOURCE_DIR / "data").glob("*.csv"))


@pytest.fixture
def throwing_plugin():
    path = os.environ.get("ASI_TEST_THROWING_PLUGIN")
    if not path:
        pytest.skip("ASI_TEST_THROWING_PLUGIN is not set (ctest sets it to the build's throwing test plug-in)")
    return path


def golden_values(data_file):
    """The golden ASI of a sample file, parsed exactly (Python's float() of the shortest text)."""
    import numpy as np
    lines = (SOURCE_DIR / "tests" / "golden" / f"{data_file.stem}-asi.csv").read_text().splitlines()[1:]
    return np.array([float(line.split(",")[1]) for line in lines])


def same_bits(a, b):
    import numpy as np
    a = np.asarray(a, dtype=np.float64)
    b = np.asarray(b, dtype=np.float64)
    return a.shape == b.shape and np.array_equal(a.view(np.uint64), b.view(np.uint64))


def readme_blocks(language):
    """The code blocks of python/README.md in one language, in their order: the examples as written."""
    text = (SOURCE_DIR / "python" / "README.md").read_text()
    blocks, inside = [], None
    for line in text.splitlines():
        if inside is None and line.strip() == f"```{language}":
            inside = []
        elif inside is not None and line.strip() == "```":
            blocks.append("\n".join(inside) + "\n")
            inside = None
        elif inside is not None:
            inside.append(line)
    return blocks
