"""asi.compute over arrays and frames: the golden values, the accepted inputs, the refused ones."""

import os
import shutil
import subprocess
import sys

import numpy as np
import pandas as pd
import pytest

import asi
from conftest import DATA_FILES, golden_values, same_bits


@pytest.mark.parametrize("data_file", DATA_FILES, ids=lambda path: path.name)
def test_sample_files_give_the_golden_values(data_file):
    golden = golden_values(data_file)
    frame = asi.read_bars(data_file)
    values = asi.compute(frame)
    assert same_bits(values, golden)
    assert same_bits(asi.compute(frame.Open, frame.High, frame.Low, frame.Close), golden)
    # pandas' own reader, with the parsing that gives the exact doubles.
    exact = pd.read_csv(data_file, index_col="Date", parse_dates=True, float_precision="round_trip")
    assert same_bits(asi.compute(exact), golden)


def test_frame_gives_a_series_on_the_frame_index():
    frame = asi.read_bars(DATA_FILES[0])
    shuffled_index = frame.set_index(pd.Index(np.arange(len(frame))[::-1] * 3, name="bar"))
    for source in (frame, shuffled_index):
        series = asi.compute(source)
        assert isinstance(series, pd.Series) and series.name == "ASI"
        assert series.index.equals(source.index)


def test_frame_columns_by_barhost_names_or_given():
    bars = {"open": [10.0, 11, 12], "high": [11.0, 12, 13], "low": [9.0, 10, 11], "close": [10.5, 11.5, 12.5]}
    expected = asi.compute(*bars.values())
    cases = [
        pd.DataFrame({"OPEN": bars["open"], " high ": bars["high"], "<LOW>": bars["low"], "Settle": bars["close"]}),
        pd.DataFrame({"Open": bars["open"], "High": bars["high"], "Low": bars["low"], "Last": bars["close"], "x": 1}),
    ]
    for frame in cases:
        assert same_bits(asi.compute(frame), expected)
    named = pd.DataFrame({"o": bars["open"], "h": bars["high"], "l": bars["low"], "Close": [0.0] * 3,
                          'Close, "USD"': bars["close"]})
    assert same_bits(asi.compute(named, columns={"Open": "o", "high": "h", "low": "l", "close": 'Close, "USD"'}),
                     expected)


def test_any_real_array_like_gives_the_same_as_float64():
    o, h, l, c = [10, 11, 12, 12], [12, 12, 13, 14], [9, 10, 12, 11], [11, 11, 12, 13]
    expected = asi.compute(*(np.array(x, dtype=np.float64) for x in (o, h, l, c)))
    for convert in (list, tuple, lambda x: np.array(x, dtype=np.int32), lambda x: np.array(x, dtype=np.float32),
                    lambda x: np.array(x, dtype=np.uint8), pd.Series, lambda x: pd.Series(x, dtype="Int64"),
                    lambda x: pd.Series(x, dtype="Float64"), lambda x: np.array(x, dtype=">f8"),
                    lambda x: np.repeat(np.array(x, dtype=float), 2)[::2]):
        assert same_bits(asi.compute(*(convert(x) for x in (o, h, l, c))), expected)


BAD_INPUTS = [
    # arguments, exception, words of the message
    (([1, 2], [1, 2], [1], [1, 2]), ValueError, "one length, not open 2, high 2, low 1, close 2"),
    (([[1, 2]], [1], [1], [1]), ValueError, "open must be 1-D"),
    ((np.ones((2, 2)), np.ones(2), np.ones(2), np.ones(2)), ValueError, "open must be 1-D, not of shape (2, 2)"),
    (([], [], [], []), ValueError, "open is empty"),
    ((3.0, 3.0, 3.0, 3.0), ValueError, "open must be 1-D, not of shape ()"),
    (([1], ["a"], [1], [1]), TypeError, "high must hold real numbers"),
    (([1], [1], [None], [1]), TypeError, "low must hold real numbers, not Python objects"),
    (([1], [1], [1], [1 + 2j]), TypeError, "close must hold real numbers, not dtype complex128"),
    (([True], [1], [1], [1]), TypeError, "open must hold real numbers, not booleans"),
    (([1], [1], [1]), TypeError, "close missing"),
    ((pd.DataFrame({"Open": [1.0], "High": ["x"], "Low": [1.0], "Close": [1.0]}),), TypeError,
     "column 'High' (high) holds Python objects"),
    ((pd.DataFrame({"Open": [1.0], "Hi": [1.0], "Low": [1.0], "Price": [1.0]}),), KeyError,
     ("High", "'Hi'", "'Price'")),
    ((pd.DataFrame({"Open": [], "High": [], "Low": [], "Close": []}, dtype=float),), ValueError,
     "column 'Open' (open) is empty"),
    ((pd.DataFrame({"Open": [1.0], "open": [1.0], "High": [1.0], "Low": [1.0], "Close": [1.0]}),), KeyError,
     "column 'open' appears twice"),
]


@pytest.mark.parametrize("arguments, error, words", BAD_INPUTS)
def test_bad_input_is_a_python_exception_naming_the_argument(arguments, error, words):
    with pytest.raises(error) as raised:
        asi.compute(*arguments)
    for fragment in (words,) if isinstance(words, str) else words:
        assert fragment in str(raised.value)


def test_bad_columns_argument():
    frame = pd.DataFrame({"Open": [1.0], "High": [1.0], "Low": [1.0], "Close": [1.0]})
    with pytest.raises(ValueError, match="columns= .*shut"):
        asi.compute(frame, columns={"shut": "Close"})
    with pytest.raises(ValueError, match="columns= .*"):
        asi.compute(frame, columns={"open": "Close", "close": "Close"})   # one column for two prices
    with pytest.raises(KeyError, match=r"Settle.*'Close'"):
        asi.compute(frame, columns={"close": "Settle"})


O, H, L, C = (np.array(x, dtype=float) for x in
              ([10, 11, 12, 13, 14, 15], [11, 12, 13, 14, 15, 16], [9, 10, 11, 12, 13, 14], [10.5, 11.5, 12.5, 13.5, 14.5, 15.5]))


@pytest.mark.parametrize("column, bar, price, expected", [
    # A bad price makes its bar's value NaN or infinite, and the running total carries NaN from then on.
    ("close", 2, np.nan, [False, False, "nan", "nan", "nan", "nan"]),
    ("high", 3, np.nan, [False, False, False, "nan", "nan", "nan"]),
    ("close", 2, np.inf, [False, False, "inf", "nan", "nan", "nan"]),
    ("open", 0, np.nan, ["nan"] * 6),
    ("low", 5, -np.inf, [False] * 5 + ["nan"]),
    ("high", 1, pd.NA, [False, "nan", "nan", "nan", "nan", "nan"]),   # NA of a nullable column is NaN
])
def test_not_finite_prices_follow_the_plugin(column, bar, price, expected):
    prices = {"open": O.copy(), "high": H.copy(), "low": L.copy(), "close": C.copy()}
    if price is pd.NA:
        prices[column] = pd.Series(prices[column], dtype="Float64")
    prices[column][bar] = price
    values = asi.compute(*prices.values())
    kinds = ["nan" if np.isnan(v) else "inf" if np.isinf(v) else False for v in values]
    assert kinds == expected
    clean = asi.compute(O, H, L, C)
    assert same_bits(values[:bar], clean[:bar])


def test_another_build_of_the_plugin_by_path(tmp_path):
    copy = tmp_path / "ASI-copy.so"
    shutil.copy(asi.PLUGIN, copy)
    assert same_bits(asi.compute(O, H, L, C, plugin=copy), asi.compute(O, H, L, C))
    with pytest.raises(OSError, match="no-such.so"):
        asi.compute(O, H, L, C, plugin=tmp_path / "no-such.so")


def test_an_exception_in_execute_is_a_python_exception(throwing_plugin):
    with pytest.raises(asi.PluginError, match="failed: it threw something that is not a std::exception"):
        asi.compute(O, H, L, C, plugin=throwing_plugin)
    with pytest.raises(asi.PluginError, match="compute_many: symbol 'B': the plug-in .* failed"):
        asi.compute_many({"B": (O, H, L, C)}, plugin=throwing_plugin)
    indicator = asi.Indicator(plugin=throwing_plugin)
    with pytest.raises(asi.PluginError):
        indicator.append(1.0, 2.0, 0.5, 1.5)
    assert len(indicator) == 0   # the bar that failed is not kept


def test_import_from_any_folder(tmp_path):
    script = "import asi; print(asi.compute([1, 2], [2, 3], [0, 1], [1, 2])[-1])"
    run = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, capture_output=True, text=True,
                         env={**os.environ, "PYTHONPATH": os.path.dirname(os.path.dirname(asi.__file__))})
    assert run.returncode == 0, run.stderr
    assert float(run.stdout) == asi.compute([1, 2], [2, 3], [0, 1], [1, 2])[-1]


def test_help_reads_on_its_own():
    text = asi.compute.__doc__
    for words in ("compute(frame, columns=None)", "NaN", "plugin", "PluginError", "Example"):
        assert words in text
