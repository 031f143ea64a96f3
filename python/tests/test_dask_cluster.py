"""The README's Dask examples as written: a scheduler and two workers started on 127.0.0.1 the way the
README starts them, with this environment's Python, then the README's code through a client."""

import shlex
import socket
import subprocess
import sys
import time

import numpy as np
import pytest

import asi

pytest.importorskip("dask.dataframe")
distributed = pytest.importorskip("distributed")

from conftest import SOURCE_DIR, readme_blocks, same_bits  # noqa: E402


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


@pytest.fixture
def readme_cluster(tmp_path):
    """The README's commands, each run as written with this interpreter for .venv/bin/python and a free
    port for 8786; stopped afterwards, whatever the test did."""
    port = free_port()
    commands = [line.rstrip(" &") for line in readme_blocks("sh")[-1].splitlines() if "distributed.cli" in line]
    assert [c.split()[2] for c in commands] == ["distributed.cli.dask_scheduler", "distributed.cli.dask_worker"]
    started = []
    try:
        for command in commands:
            words = [sys.executable if w == ".venv/bin/python" else w.replace("8786", str(port))
                     for w in shlex.split(command)]
            log = open(tmp_path / f"{words[2]}.log", "w")
            started.append(subprocess.Popen(words + ["--no-dashboard"], stdout=log, stderr=subprocess.STDOUT,
                                            cwd=tmp_path, start_new_session=True))
            if len(started) == 1:
                deadline = time.monotonic() + 60
                while socket.socket().connect_ex(("127.0.0.1", port)) != 0:
                    assert started[0].poll() is None and time.monotonic() < deadline, "the scheduler did not start"
                    time.sleep(0.1)
        yield port
    finally:
        for process in reversed(started):
            process.terminate()
        for process in reversed(started):
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def test_the_readme_runs_as_written_on_a_scheduler_and_two_workers(readme_cluster, monkeypatch):
    # Two workers, each a Python that imports asi (the one under test): asked first, so that workers
    # without it fail the test here rather than leave the README's compute waiting.
    with distributed.Client(f"tcp://127.0.0.1:{readme_cluster}", timeout=60) as probe:
        probe.wait_for_workers(2, timeout=60)
        homes = probe.run(lambda: __import__("asi").__file__)
    assert len(homes) == 2 and set(homes.values()) == {asi.__file__}

    monkeypatch.chdir(SOURCE_DIR)
    frames, connecting = [b for b in readme_blocks("python") if "asi.dask" in b or "Client(" in b][-2:]
    assert "dd.from_delayed" in frames and "Client(" in connecting
    namespace = {"__name__": "readme"}
    exec(compile(frames, "README.md (the Dask frames)", "exec"), namespace)
    exec(compile(connecting.replace("8786", str(readme_cluster)), "README.md (the cluster)", "exec"), namespace)
    client = namespace["client"]
    try:
        assert len(client.scheduler_info()["workers"]) == 2
        values, joined = namespace["values"], namespace["with_asi"]
        for path in sorted((SOURCE_DIR / "data").glob("*.csv")):
            expected = asi.compute(asi.read_bars(path)).to_numpy()
            assert same_bits(values.loc[path.stem].sort_values("Date").ASI.to_numpy(), expected), path.name
            assert same_bits(joined[joined.symbol == path.stem].sort_values("Date").ASI.to_numpy(), expected)
    finally:
        client.close()
