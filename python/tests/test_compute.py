"""asi.compute over arrays and frames: the golden values, the accepted inputs, the refused ones."""

import os
import shutil
import subprocess
import decimal
import sys
import warnings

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
    # arguments, exception, words of the message (and keyword arguments)
    (([1, 2], [1, 2], [1], [1, 2]), ValueError, "one length, not open 2, high 2, low 1, close 2"),
    (([[1, 2]], [1], [1], [1]), ValueError, "open must be 1-D"),
    ((np.ones((2, 2)), np.ones(2), np.ones(2), np.ones(2)), ValueError, "open must be 1-D, not of shape (2, 2)"),
    (([], [], [], []), ValueError, "open is empty"),
    ((3.0, 3.0, 3.0, 3.0), ValueError, "open must be 1-D, not of shape ()"),
    (([1], ["a"], [1], [1]), TypeError, "high must hold real numbers"),
    (([1], [1], [None], [1]), TypeError, "low must hold real numbers, not Python objects"),
    (([1], [1], [1], [1 + 2j]), TypeError, "close must hold real numbers, not dtype complex128"),
    (([True], [1], [1], [1]), TypeError, "open must hold real numbers, not booleans"),
    (([1], [decimal.Decimal("1.5")], [1], [1]), TypeError,
     "high must hold real numbers, not Python objects such as decimal.Decimal (Decimal('1.5'))"),
    ((pd.date_range("2024-01-01", periods=2), [1, 2], [1, 2], [1, 2]), TypeError,
     "open must hold real numbers, not datetimes (datetime64[ns]): is it the time column?"),
    (([1], [1], (x for x in [1.0]), [1]), TypeError, "low is a generator, which can be read once only: make it a list"),
    (([1], [1], [1], map(float, [1])), TypeError, "close is an iterator (map), which can be read once only"),
    ((np.ones((5, 4)),), TypeError, "a 2-D array of rows of bars gives its columns as asi.compute(*numpy.asarray(rows).T)"),
    (([1.0], [1.0], [1.0], [1.0]), TypeError, "plugin= takes the path of a build of the ASI plug-in (a str or os.PathLike), "
     "not int (3)", {"plugin": 3}),
    (([1.0], [1.0], [1.0], [1.0]), ValueError, "plugin='' names no file", {"plugin": ""}),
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


@pytest.mark.parametrize("arguments, error, words, keywords", [case if len(case) == 4 else (*case, {})
                                                               for case in BAD_INPUTS])
def test_bad_input_is_a_python_exception_naming_the_argument(arguments, error, words, keywords):
    with pytest.raises(error) as raised:
        asi.compute(*arguments, **keywords)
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


def test_masked_bars_are_missing_prices():
    masked = np.ma.array(C, mask=[False, False, True, False, False, False])
    values = asi.compute(O, H, L, masked)
    unmasked = C.copy()
    unmasked[2] = np.nan
    assert same_bits(values, asi.compute(O, H, L, unmasked))
    assert np.isnan(values[2:]).all() and same_bits(values[:2], asi.compute(O, H, L, C)[:2])
    assert same_bits(asi.compute(*(np.ma.array(x) for x in (O, H, L, C))), asi.compute(O, H, L, C))
    assert "masked" in asi.compute.__doc__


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
    for words in ("compute(frame, columns=None, time=None)", "newest first", "NaN", "plugin", "PluginError", "Example"):
        assert words in text


SAMPLE = asi.read_bars(DATA_FILES[-1]).iloc[:40]
RISING = asi.compute(SAMPLE)
TIME_ORDERS = [
    # what, frame, arguments, the rows of SAMPLE whose values the result holds, in its order (None: the
    # frame's own), whether the rows ran newest first
    ("rising", SAMPLE, {}, None, False),
    ("newest first", SAMPLE.iloc[::-1], {}, slice(None, None, -1), True),
    ("newest first, sorted descending", SAMPLE.sort_index(ascending=False), {}, slice(None, None, -1), True),
    ("a time column", SAMPLE.reset_index(), {}, None, False),
    ("a time column, newest first", SAMPLE.reset_index().iloc[::-1], {}, slice(None, None, -1), True),
    ("a time level of a MultiIndex, newest first", SAMPLE.assign(s="A").set_index("s", append=True).iloc[::-1], {},
     slice(None, None, -1), True),
    ("a tz-aware time, newest first", SAMPLE.tz_localize("UTC").iloc[::-1], {}, slice(None, None, -1), True),
    ("time= names an integer column", SAMPLE.iloc[::-1].reset_index(drop=True).assign(n=np.arange(40)[::-1]),
     {"time": "n"}, slice(None, None, -1), True),
    ("one bar", SAMPLE.iloc[:1], {}, slice(0, 1), False),
]


@pytest.mark.parametrize("what, frame, arguments, rows, newest_first", TIME_ORDERS, ids=[c[0] for c in TIME_ORDERS])
def test_a_frame_is_computed_in_time_order_and_answered_on_its_own_rows(what, frame, arguments, rows, newest_first):
    expected = RISING.to_numpy() if rows is None else RISING.to_numpy()[rows]
    for run in ("compute", "compute_many"):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            series = (asi.compute(frame, **arguments) if run == "compute"
                      else asi.compute_many({"X": frame}, **arguments)["X"])
        assert series.index.equals(frame.index) and same_bits(series, expected), run
        said = [str(warning.message) for warning in caught]
        if newest_first:
            assert len(said) == 1 and "the rows run newest first" in said[0] and "computed oldest first" in said[0]
            assert ("compute_many: symbol 'X'" if run == "compute_many" else "asi.compute") in said[0]
        else:
            assert said == []


def test_a_frame_with_no_time_is_taken_in_its_rows_order():
    reversed_rows = SAMPLE.iloc[::-1].reset_index(drop=True)
    expected = asi.compute(*(reversed_rows[name].to_numpy() for name in ("Open", "High", "Low", "Close")))
    assert same_bits(asi.compute(reversed_rows), expected)
    # time=False takes the rows' order even where the frame has a time.
    assert same_bits(asi.compute(SAMPLE.iloc[::-1], time=False), expected)


def swapped(frame, a, b):
    order = list(range(len(frame)))
    order[a], order[b] = order[b], order[a]
    return frame.iloc[order]


OUT_OF_ORDER = [
    # what, frame, arguments, words of the ValueError
    ("two rows swapped", swapped(SAMPLE, 5, 6), {},
     r"time out of order in index 'Date': 1985-01-09 00:00:00 of row 6 \(frame.iloc\[6\]\) is earlier than "
     r"1985-01-10 00:00:00 of row 5; times must rise .*frame.sort_index\(\)"),
    ("newest first, two rows swapped", swapped(SAMPLE.iloc[::-1], 20, 21), {},
     r"of row 21 \(frame.iloc\[21\]\) is later than .* of row 20, but the rows before run newest first"),
    ("scrambled", SAMPLE.sample(frac=1.0, random_state=2), {}, r"time out of order in index 'Date'"),
    ("a repeated time", SAMPLE.iloc[[0, 1, 2, 2, 3]], {},
     r"time 1985-01-04 00:00:00 of row 3 \(frame.iloc\[3\]\) repeats the time of row 2 in index 'Date'"),
    ("a missing time", SAMPLE.reset_index().assign(Date=lambda f: f.Date.where(f.index != 7)), {},
     r"row 7 \(frame.iloc\[7\]\) has no time in column 'Date'"),
    ("a column out of order", swapped(SAMPLE.reset_index(), 1, 2), {},
     r"in column 'Date'.*frame.sort_values\('Date'\)"),
    ("two datetime columns", SAMPLE.reset_index().assign(Paid=SAMPLE.index), {},
     r"several datetime columns \('Date', 'Paid'\): name the one that orders the bars with time="),
]


@pytest.mark.parametrize("what, frame, arguments, words", OUT_OF_ORDER, ids=[c[0] for c in OUT_OF_ORDER])
def test_a_time_out_of_order_is_refused_naming_the_row(what, frame, arguments, words):
    with pytest.raises(ValueError, match=words):
        asi.compute(frame, **arguments)
    with pytest.raises(ValueError, match=words) as raised:
        asi.compute_many({"X": frame}, **arguments)
    assert str(raised.value).startswith("compute_many: symbol 'X': ")


@pytest.mark.parametrize("arguments, error, words", [
    ({"time": "When"}, KeyError, r"time='When' names neither a column \(Open, High, Low, Close\) nor an index level"),
    ({"time": True}, TypeError, "time= takes a column or index level name, or False"),
])
def test_bad_time_argument(arguments, error, words):
    with pytest.raises(error, match=words):
        asi.compute(SAMPLE, **arguments)
    with pytest.raises(TypeError, match="time= is for a DataFrame"):
        asi.compute([1.0], [1.0], [1.0], [1.0], time="Date")


def test_the_readme_examples_without_dask_run_as_written(monkeypatch):
    from conftest import SOURCE_DIR, readme_blocks
    monkeypatch.chdir(SOURCE_DIR)
    blocks = [block for block in readme_blocks("python") if "dask" not in block and "Client" not in block]
    assert blocks
    for block in blocks:
        namespace = {"__name__": "readme"}
        exec(compile(block, "python/README.md", "exec"), namespace)
    assert same_bits(namespace["values"], golden_values(SOURCE_DIR / "data" / "ttrc.csv"))
