"""asi.dask on a local cluster of two worker processes: equal, bit for bit, to computing in process."""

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


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
        with distributed.Client(cluster) as connected:
            yield connected


def test_per_symbol_on_worker_processes_equals_in_process(client):
    frame = universe()
    # Partitions cut anywhere: symbols run across their edges.
    ddf = dask_dataframe.from_pandas(frame, npartitions=7, sort=False)
    result = asi.dask.compute(ddf, by="symbol").compute()
    assert len(result) == len(frame)
    for symbol, rows in frame.groupby("symbol"):
        assert same_bits(result[result.index == symbol].to_numpy(), asi.compute(rows).to_numpy()), symbol
    # The same by the index.
    indexed = dask_dataframe.from_pandas(frame.set_index("symbol"), npartitions=3)
    assert same_bits(asi.dask.compute(indexed, by="symbol").compute().to_numpy(), result.to_numpy())


def test_unsorted_symbols_and_bad_arguments_are_refused(client):
    frame = universe()
    for shuffled in (frame.sample(frac=1.0, random_state=5), pd.concat([frame[::2], frame[1::2]])):
        ddf = dask_dataframe.from_pandas(shuffled, npartitions=4, sort=False)
        with pytest.raises(ValueError, match="not in 'symbol' order .* ddf.set_index\\('symbol'\\)"):
            asi.dask.compute(ddf, by="symbol").compute()
    ddf = dask_dataframe.from_pandas(frame, npartitions=4, sort=False)
    with pytest.raises(KeyError, match="by='ticker' names neither a column"):
        asi.dask.compute(ddf, by="ticker")
    with pytest.raises(KeyError, match="missing column"):
        asi.dask.compute(ddf.drop(columns=["Low"]), by="symbol")
