"""asi.dask on a local cluster of two worker processes: equal, bit for bit, to computing in process,
whatever the order of the rows and the partitions."""

import numpy as np
import pandas as pd
import pytest

import asi

dask_dataframe = pytest.importorskip("dask.dataframe")
distributed = pytest.importorskip("distributed")
import asi.dask  # noqa: E402

from conftest import same_bits  # noqa: E402


def universe():
    rng = np.random.default_rng(3)
    frames = []
    for number, count in enumerate([700, 1, 250, 1200, 3, 480]):
        close = 20 + np.cumsum(rng.choice([-0.25, 0.0, 0.25], count))
        frames.append(pd.DataFrame({
            "symbol": f"S{number:02d}",
            "time": pd.date_range("2020-01-01", periods=count, freq="D"),
            "Open": np.roll(close, 1), "High": close + rng.choice([0.0, 0.5], count),
            "Low": close - rng.choice([0.0, 0.5], count), "Close": close}))
    return pd.concat(frames, ignore_index=True)


def in_process(frame):
    """Each symbol's values computed alone in process, by time."""
    return {symbol: asi.compute(rows.set_index("time").drop(columns="symbol")).to_numpy()
            for symbol, rows in frame.groupby("symbol")}


def assert_each_symbol_equals(result, expected, time="time"):
    assert sorted(result.index.unique()) == sorted(expected)
    for symbol, rows in result.groupby(level=0):
        assert same_bits(rows.sort_values(time).ASI.to_numpy(), expected[symbol]), symbol


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
        with distributed.Client(cluster) as connected:
            yield connected


FRAME = universe()
SCRAMBLED = FRAME.sample(frac=1.0, random_state=5)
PANEL = FRAME.sort_values("time", kind="stable")   # by time, the symbols interleaved: a panel's layout
# Each symbol's rows in time order, the symbols together: the layout with no time needed.
AS_WRITTEN = [
    # what, frame, how the Dask frame is made of it
    ("partitions cut anywhere", FRAME, lambda f: dask_dataframe.from_pandas(f, npartitions=7, sort=False)),
    ("indexed by symbol", FRAME, lambda f: dask_dataframe.from_pandas(f.set_index("symbol"), npartitions=3)),
    ("symbol categorical", FRAME.astype({"symbol": "category"}),
     lambda f: dask_dataframe.from_pandas(f, npartitions=4, sort=False)),
]
# Any order at all: the time orders each symbol's bars in its task.
ANY_ORDER = AS_WRITTEN + [
    ("scrambled rows", SCRAMBLED, lambda f: dask_dataframe.from_pandas(f, npartitions=5, sort=False)),
    ("scrambled, then ddf.set_index('symbol')", SCRAMBLED,
     lambda f: dask_dataframe.from_pandas(f, npartitions=5, sort=False).set_index("symbol")),
    ("a time-sorted panel", PANEL, lambda f: dask_dataframe.from_pandas(f, npartitions=5, sort=False)),
    ("a time-sorted panel, then ddf.set_index('symbol')", PANEL,
     lambda f: dask_dataframe.from_pandas(f, npartitions=5, sort=False).set_index("symbol")),
    ("a panel indexed by time", PANEL.set_index("time"), lambda f: dask_dataframe.from_pandas(f, npartitions=4)),
    ("scrambled, symbol categorical", SCRAMBLED.astype({"symbol": "category"}),
     lambda f: dask_dataframe.from_pandas(f, npartitions=4, sort=False)),
    ("scrambled, one partition", SCRAMBLED, lambda f: dask_dataframe.from_pandas(f, npartitions=1, sort=False)),
]


@pytest.mark.parametrize("what, frame, make", ANY_ORDER, ids=[case[0] for case in ANY_ORDER])
def test_with_a_time_any_order_of_rows_gives_the_in_process_values(client, what, frame, make):
    expected = in_process(FRAME)
    # The default time is the frame's datetime column or index; naming it gives the same.
    for time in (None, "time"):
        result = asi.dask.compute(make(frame), by="symbol", time=time).compute()
        assert list(result.columns) == ["time", "ASI"] and result.index.name == "symbol"
        assert len(result) == len(FRAME)
        assert_each_symbol_equals(result, expected)


def test_time_named_by_argument(client):
    # An integer bar number orders the bars as well as a datetime does.
    numbered = SCRAMBLED.assign(bar=SCRAMBLED.time.astype("int64")).drop(columns="time")
    ddf = dask_dataframe.from_pandas(numbered, npartitions=3, sort=False)
    result = asi.dask.compute(ddf, by="symbol", time="bar").compute()
    assert list(result.columns) == ["bar", "ASI"]
    assert_each_symbol_equals(result, in_process(FRAME), time="bar")


@pytest.mark.parametrize("what, frame, make", AS_WRITTEN, ids=[case[0] for case in AS_WRITTEN])
def test_with_no_time_the_rows_order_is_taken(client, what, frame, make):
    expected = in_process(FRAME)
    result = asi.dask.compute(make(frame.drop(columns="time")), by="symbol").compute()
    assert list(result.columns) == ["ASI"]
    for symbol, rows in result.groupby(level=0):
        assert same_bits(rows.ASI.to_numpy(), expected[symbol]), symbol


def test_the_result_joins_back_onto_the_input(client):
    ddf = dask_dataframe.from_pandas(PANEL, npartitions=4, sort=False)
    result = asi.dask.compute(ddf, by="symbol")
    joined = ddf.merge(result.reset_index(), on=["symbol", "time"]).compute()
    assert len(joined) == len(FRAME)
    assert_each_symbol_equals(joined.set_index("symbol"), in_process(FRAME))
    # A frame indexed by symbol already keeps its rows where they are: assign works.
    indexed = dask_dataframe.from_pandas(FRAME.set_index("symbol"), npartitions=3)
    assigned = indexed.assign(ASI=asi.dask.compute(indexed).ASI).compute()
    assert_each_symbol_equals(assigned, in_process(FRAME))


REFUSED = [
    # what, frame, arguments, exception, words (checked when the graph is made, or when computed)
    ("no time, scrambled", SCRAMBLED.drop(columns="time"), {}, ValueError,
     r"not in 'symbol' order .* name the column or index level that orders each symbol's bars with time="),
    ("no time, two sorted halves", pd.concat([FRAME[::2], FRAME[1::2]]).drop(columns="time"), {}, ValueError,
     "not in 'symbol' order"),
    ("time=False, scrambled", SCRAMBLED, {"time": False}, ValueError, "not in 'symbol' order"),
    ("a repeated time", pd.concat([FRAME, FRAME.iloc[[5]]]), {}, ValueError,
     r"symbol 'S00' has two rows at time 2020-01-06"),
    ("a missing time", FRAME.assign(time=FRAME.time.where(FRAME.index != 9)), {}, ValueError,
     r"symbol 'S00' has a row with no time"),
    ("a missing symbol", FRAME.assign(symbol=FRAME.symbol.where(FRAME.index != 9)), {}, ValueError, "has no symbol"),
    ("by names nothing", FRAME, {"by": "ticker"}, KeyError, "by='ticker' names neither a column"),
    ("time names nothing", FRAME, {"time": "when"}, KeyError, "time='when' names neither a column"),
    ("two datetime columns", FRAME.assign(settled=FRAME.time), {}, ValueError,
     r"several datetime columns \('time', 'settled'\): name the one .* time="),
    ("a price column missing", FRAME.drop(columns=["Low"]), {}, KeyError, "missing column"),
]


@pytest.mark.parametrize("what, frame, arguments, error, words", REFUSED, ids=[case[0] for case in REFUSED])
def test_what_could_give_wrong_values_is_refused(client, what, frame, arguments, error, words):
    ddf = dask_dataframe.from_pandas(frame, npartitions=4, sort=False)
    with pytest.raises(error, match=words):
        asi.dask.compute(ddf, **{"by": "symbol", **arguments}).compute()


@pytest.mark.parametrize("what, frame", [("scrambled rows", SCRAMBLED), ("a time-sorted panel", PANEL)])
def test_following_the_refusals_advice_gives_the_in_process_values(client, what, frame):
    ddf = dask_dataframe.from_pandas(frame, npartitions=4, sort=False)
    with pytest.raises(ValueError) as refused:
        asi.dask.compute(ddf, by="symbol", time=False)
    advice = str(refused.value)
    assert "with time=" in advice and "set_index" not in advice.replace("(set_index, sort_values) does not keep", "")
    assert_each_symbol_equals(asi.dask.compute(ddf, by="symbol", time="time").compute(), in_process(FRAME))
