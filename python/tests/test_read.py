"""asi.read_bars: barhost's reader and options into a DataFrame."""

import ast
import gzip
import inspect
import os
import re
import warnings

import numpy as np
import pandas as pd
import pytest

import asi
from conftest import DATA_FILES, SOURCE_DIR, same_bits


def test_index_is_the_time_column():
    frame = asi.read_bars(DATA_FILES[0])
    assert list(frame.columns) == ["Open", "High", "Low", "Close"]
    assert frame.index.name == "Date" and frame.index.dtype.kind == "M" and frame.index.tz is None
    assert frame.index.is_monotonic_increasing


def test_layouts_and_options(tmp_path):
    plain = "Date,Open,High,Low,Close\n2024-03-01,10.5,11.25,10,11\n2024-03-04,11,12,10.75,11.5\n"
    expected = pd.DataFrame({"Open": [10.5, 11.0], "High": [11.25, 12.0], "Low": [10.0, 10.75], "Close": [11.0, 11.5]})
    cases = [
        # file name, bytes, options
        ("plain.csv", plain.encode(), {}),
        ("zipped.csv.gz", gzip.compress(plain.encode()), {}),
        ("semicolons.csv", plain.replace(",", ";").replace(".", ",").encode(), {"decimal_comma": True}),
        ("named.csv", plain.replace("Close", "Schluss").encode(), {"columns": {"close": "Schluss"}}),
        ("headless.csv", plain.split("\n", 1)[1].encode(), {"header": "Date,Open,High,Low,Close"}),
        ("preamble.csv", ("exported today\n" + plain).encode(), {"skip_lines": 1}),
        ("dayfirst.csv", plain.replace("2024-03-01", "01/03/2024").replace("2024-03-04", "04/03/2024").encode(),
         {"date_format": "%d/%m/%Y"}),
        ("gaps.csv", (plain + "2024-03-05,N/A,1,1,1\n").encode(), {"skip_invalid": True}),
    ]
    for name, data, options in cases:
        (tmp_path / name).write_bytes(data)
        with warnings.catch_warnings(record=True):
            warnings.simplefilter("always")
            frame = asi.read_bars(tmp_path / name, **options)
        assert same_bits(frame.to_numpy(), expected.to_numpy()), name
        assert list(frame.index) == [pd.Timestamp("2024-03-01"), pd.Timestamp("2024-03-04")], name


def test_epoch_and_offset_times_are_utc(tmp_path):
    path = tmp_path / "epoch.csv"
    path.write_text("timestamp,open,high,low,close\n1709251200,1,2,0.5,1.5\n1709337600,1,2,0.5,1.5\n")
    frame = asi.read_bars(path)
    assert str(frame.index.tz) == "UTC" and frame.index[0] == pd.Timestamp("2024-03-01", tz="UTC")


def test_notes_are_warnings(tmp_path):
    path = tmp_path / "odd.csv"
    path.write_text("Date,Open,High,Low,Close\n2024-03-01,1,0.5,2,1\n")
    # The reader's own words for a bar whose high is below its low; they name the file and the line.
    with pytest.warns(UserWarning, match=r"odd\.csv: .*2"):
        frame = asi.read_bars(path)
    assert any("odd.csv" in note for note in frame.attrs["notes"])


def test_errors_name_the_file_line_and_option(tmp_path):
    bad = tmp_path / "bad.csv"
    bad.write_text("Date,Open,High,Low,Close\n2024-03-01,1,2,0.5,x\n")
    with pytest.raises(asi.ReadError, match=r"bad.csv:2:\d+: "):
        asi.read_bars(bad)
    with pytest.raises(OSError, match="missing.csv"):
        asi.read_bars(tmp_path / "missing.csv")
    # barhost's own checks of its options, told by keyword.
    with pytest.raises(ValueError, match="delimiter=.*'x'"):
        asi.read_bars(bad, delimiter="x")
    with pytest.raises(ValueError, match="thousands="):
        asi.read_bars(bad, thousands="x")


def test_prices_are_the_exact_doubles_of_their_decimals(tmp_path):
    # Shortest texts of doubles; pandas' default parser reads the last four to a neighbouring double.
    texts = ["0.1", "2.675", "1.0000000000000002", "912.7555772777217", "175.65562060255903", "299.71189053738476",
             "28.319671145462966"]
    rows = "".join(f"2024-03-{i + 1:02d},{t},{t},{t},{t}\n" for i, t in enumerate(texts))
    path = tmp_path / "exact.csv"
    path.write_text("Date,Open,High,Low,Close\n" + rows)
    exact = np.array([float(t) for t in texts])
    assert same_bits(asi.read_bars(path).Close.to_numpy(), exact)
    rounded = pd.read_csv(path).Close.to_numpy()
    assert (rounded != exact).sum() == 4
    assert same_bits(pd.read_csv(path, float_precision="round_trip").Close.to_numpy(), exact)


def _reason_cases():
    """The cases of tests/reader/reasons.txt: every reason the reader gives, with an input that gives it."""
    cases = []
    for number, line in enumerate((SOURCE_DIR / "tests" / "reader" / "reasons.txt").read_text().splitlines(), 1):
        if not line or line.startswith("#"):
            continue
        if not line.startswith(" "):
            cases.append({"code": line, "line": number, "input": b"", "options": []})
        elif line.startswith("  input"):
            cases[-1]["input"] = _unescape(line[8:])
        elif line.startswith("  option "):
            cases[-1]["options"].append(line[9:])
    return cases


def _unescape(text):
    text = re.sub(r"\{(.)\*(\d+)\}", lambda m: m.group(1) * int(m.group(2)), text)
    return text.encode("latin-1").decode("unicode_escape").encode("latin-1")


def _keywords(options):
    """The case's options as read_bars keywords: decimal-comma is decimal_comma=True, skip-lines=3 skip_lines=3."""
    keywords = {}
    for option in options:
        name, given, value = option.partition("=")
        keyword = name.replace("-", "_")
        keywords[keyword] = True if not given else int(value) if keyword == "skip_lines" else value
    return keywords


KEYWORDS = set(inspect.signature(asi.read_bars).parameters) - {"path"}


def test_read_bars_takes_every_reading_option_of_the_reader():
    assert KEYWORDS == set(asi._asi.reading_keywords()) | {"threads"}


def _named_keywords(text):
    """The keywords a text names (decimal_comma=...), leaving out what it quotes of the input ('sep=;')."""
    return set(re.findall(r"(?<!['\w])([a-z_]+)=", text))


@pytest.mark.parametrize("case", _reason_cases(), ids=lambda case: f"{case['code']}-line{case['line']}")
def test_every_reason_names_keywords_of_read_bars(case, tmp_path):
    path = tmp_path / "input.csv"
    path.write_bytes(case["input"])
    with warnings.catch_warnings(record=True):
        warnings.simplefilter("always")
        try:
            texts = asi.read_bars(path, **_keywords(case["options"])).attrs["notes"]
            assert texts, "a note"
        except asi.ReadError as error:
            texts = [str(error)]
            assert error.code == case["code"]
            assert str(error).startswith(f"{path}:{error.line}:{error.column}: ")
            for keyword in error.keywords:
                assert f"{keyword}=" in str(error)
        except ValueError as error:
            texts = [str(error)]
            assert case["code"] in ("option_value", "option_conflict")
    for text in texts:
        assert "--" not in text and "barhost" not in text, text
        assert _named_keywords(text) <= KEYWORDS, text


def test_hints_paste_into_the_call(tmp_path):
    # Each hint is keyword=value as Python writes it: given back to read_bars, it reads the file.
    cases = [
        ("Date;Open;High;Low;Close\n2024-01-02;1.063,4375;3;0,25;2\n", {}),
        ('Date,Open,High,Low,Close\n2024-01-02,"1,234.5",3,0.25,2\n', {"decimal_comma": True}),
        ("Date,Open,High,Low,Close\n2024-01-02,\"1'234.5\",3,0.25,2\n", {}),
        ("Prices of the desk\nexported 2024-01-03\n\nDate,Open,High,Low,Close\n2024-01-02,1,3,0.5,2\n", {}),
        ("# prices\nDate,Open,High,Low,Close\n2024-01-02,1,3,0.5,2\n", {}),
        ("2024-01-02,1,3,0.5,2\n", {}),
        ("Date,Open,High,Low,Close\n01/02/2024,1,3,0.5,2\n", {}),
    ]
    for text, given in cases:
        path = tmp_path / "hint.csv"
        path.write_text(text)
        with pytest.raises(asi.ReadError) as raised:
            asi.read_bars(path, **given)
        pasted = {}
        for keyword, value in re.findall(r"(?<!['\w])([a-z_]+)=('[^']*'|\"[^\"]*\"|True|False|None|\d+)", str(raised.value)):
            pasted.setdefault(keyword, ast.literal_eval(value))
        assert pasted, str(raised.value)
        frame = asi.read_bars(path, **{**given, **pasted})
        assert len(frame) == 1, (text, pasted)


def test_the_exceptions_python_users_catch(tmp_path):
    with pytest.raises(FileNotFoundError, match="missing.csv"):
        asi.read_bars(tmp_path / "missing.csv")
    with pytest.raises(IsADirectoryError):
        asi.read_bars(tmp_path)
    locked = tmp_path / "locked.csv"
    locked.write_text("Date,Open,High,Low,Close\n2024-01-02,1,3,0.5,2\n")
    locked.chmod(0)
    try:
        if os.access(locked, os.R_OK):
            pytest.skip("the tests run as a user who reads any file (root)")
        with pytest.raises(PermissionError):
            asi.read_bars(locked)
    finally:
        locked.chmod(0o644)
    # Dates pandas cannot hold name their line and the range, not pandas' OutOfBoundsDatetime.
    for date in ("1500-01-02", "2262-04-12", "9999-12-31"):
        old = tmp_path / "old.csv"
        old.write_text(f"Date,Open,High,Low,Close\n1970-01-02,1,3,0.5,2\n{date},1,3,0.5,2\n")
        with pytest.raises(asi.ReadError, match=rf"old.csv:3:1: time '{date}' is outside .*1677-09-21.*2262-04-11"):
            asi.read_bars(old)
    edge = tmp_path / "edge.csv"
    edge.write_text("Date,Open,High,Low,Close\n1677-09-22,1,3,0.5,2\n2262-04-11,1,3,0.5,2\n")
    assert list(asi.read_bars(edge).index.year) == [1677, 2262]


@pytest.mark.parametrize("keywords, error, words", [
    ({"decimal_comma": 1}, TypeError, "decimal_comma= wants True or False, not 1 (int)"),
    ({"skip_invalid": "yes"}, TypeError, "skip_invalid= wants True or False, not 'yes' (str)"),
    ({"skip_lines": True}, TypeError, "skip_lines= wants a whole number, not True (bool)"),
    ({"skip_lines": 1.5}, TypeError, "skip_lines= wants a whole number, not 1.5 (float)"),
    ({"skip_lines": -1}, ValueError, "skip_lines= wants a number of lines, not -1"),
    ({"delimiter": b";"}, TypeError, "delimiter= wants a string, not b';' (bytes)"),
    ({"thousands": "x"}, ValueError, "thousands= wants , . ' or a space, not 'x'"),
    ({"columns": {"shut": "Close"}}, ValueError, "columns= wants the columns time, open, high, low and close"),
    ({"columns": ["close"]}, TypeError, "columns= wants a dict such as {'close': 'Settle'}"),
    ({"decimal_comma": True, "thousands": ","}, ValueError,
     "decimal_comma=True and thousands=',' cannot both take the comma"),
    ({"threads": 0}, ValueError, "threads= wants a number of threads from 1 to 4096, not 0"),
    ({"threads": "4"}, TypeError, "threads= wants a whole number"),
])
def test_keywords_are_checked_as_python_arguments(keywords, error, words):
    with pytest.raises(error, match=re.escape("read_bars: " + words)):
        asi.read_bars(DATA_FILES[0], **keywords)


def test_numpy_values_are_taken():
    frame = asi.read_bars(DATA_FILES[0], skip_lines=np.int64(0), skip_invalid=np.bool_(False), threads=np.int32(2))
    assert len(frame) > 0


@pytest.mark.parametrize("text, name, tz", [
    ("Trade Date,Open,High,Low,Close\n2024-03-01,1,2,0.5,1.5\n", "Trade Date", None),
    ("Datum;Zeit;Open;High;Low;Close\n13.03.2024;09:30;1;2;0.5;1.5\n", "Datum Zeit", None),
    ("Datetime,Open,High,Low,Close\n2024-03-01 09:30 GMT,1,2,0.5,1.5\n", "Datetime", "UTC"),
    ("Date,Open,High,Low,Close\n27 Sept 2024,1,2,0.5,1.5\n", "Date", None),
])
def test_time_columns_as_exports_name_and_write_them(tmp_path, text, name, tz):
    path = tmp_path / "times.csv"
    path.write_text(text)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        frame = asi.read_bars(path)
    assert frame.index.name == name and str(frame.index.tz) == str(tz) and frame.index.dtype.kind == "M"
