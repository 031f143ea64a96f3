"""asi.read_bars: barhost's reader and options into a DataFrame."""

import gzip
import warnings

import numpy as np
import pandas as pd
import pytest

import asi
from conftest import DATA_FILES, same_bits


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
