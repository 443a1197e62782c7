"""Checks of the benchmark's own machinery: that every path hands over the same
model, that the floors read and call what the module does, and that results
and failures of measuring processes come back intact.

    python3 -m pytest bench/tests     (builds what it needs into build/bench, as bench/run.sh does)
"""

from __future__ import annotations

import importlib.util
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

import compare
from model_data import ModelArrays

BENCH = Path(__file__).resolve().parent.parent
BUILD = BENCH.parent / "build" / "bench"


@pytest.fixture(scope="module")
def bench_build() -> Path:
    """The compiled parts these tests use, built as bench/run.sh builds them (a no-op when up to date)."""
    subprocess.run(["cmake", "-S", str(BENCH), "-B", str(BUILD), "-DCMAKE_BUILD_TYPE=Release",
                    f"-DPython_EXECUTABLE={sys.executable}"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(BUILD), "--target", "baseline", "bench_read_floor", "fake_gurobi", "-j2"],
                   check=True, stdout=subprocess.DEVNULL)
    return BUILD


def rows_of(batches: list[dict]) -> list[tuple]:
    """Every row of a list of add_constraints arguments, as plain Python values."""
    out = []
    for b in batches:
        for row in zip(b["fs_vars"], b["fs_coeffs"], b["fs_consts"], b["senses"], b["rhss"]):
            ids, coeffs, constant, sense, rhs = row
            out.append(([int(i) for i in ids], [float(c) for c in coeffs], float(constant), sense, float(rhs)))
    return out


@pytest.mark.parametrize("n, batch", [(25, 10), (7, 7), (9, 100)])
def test_lists_and_arrays_describe_the_same_model(n: int, batch: int) -> None:
    data = ModelArrays.generate(n)
    expected = [([i, (i + 1) % n, (i + 7) % n], [1.0, -2.0, 0.5], 0.0, "<>="[i % 3], float(i % 10)) for i in range(n)]
    assert rows_of(data.constraint_batches(batch, as_numpy=False)) == expected
    assert rows_of(data.constraint_batches(batch, as_numpy=True)) == expected
    for as_numpy in (False, True):
        variables = data.variable_batches(batch, as_numpy)
        assert sum(b["n"] for b in variables) == n
        assert [float(u) for b in variables for u in b["ubs"]] == [float(1 + i % 100) for i in range(n)]
        assert [t for b in variables for t in b["vtypes"]] == ["I" if i % 10 == 0 else "C" for i in range(n)]
        assert all(float(lb) == 0.0 for b in variables for lb in b["lbs"])
    numpy_vars = data.constraint_batches(batch, as_numpy=True)[0]["fs_vars"]
    assert numpy_vars.dtype == np.int32 and numpy_vars.ndim == 2 and numpy_vars.flags.c_contiguous


def test_row_bounds_follow_the_senses() -> None:
    lower, upper = ModelArrays.generate(6).row_bounds()
    # senses < > = < > =, right-hand sides 0..5
    assert lower.tolist() == [-np.inf, 1.0, 2.0, -np.inf, 4.0, 5.0]
    assert upper.tolist() == [0.0, np.inf, 2.0, 3.0, np.inf, 5.0]


def test_the_cpp_floor_makes_the_modules_calls(bench_build: Path, tmp_path: Path) -> None:
    options = compare.argparse.Namespace(build=bench_build, fake=str(bench_build / "fake-solver" / "libfakegurobi.so"))
    rows, finding = compare.matching_row_calls(options, tmp_path)
    assert finding.startswith("identical"), finding
    assert rows in ("single", "batch")


def test_the_read_floor_reads_everything_and_refuses_a_wrong_type(bench_build: Path) -> None:
    (library,) = (bench_build / "read-floor").glob("bench_read_floor*.so")
    spec = importlib.util.spec_from_file_location("bench_read_floor", library)
    assert spec is not None and spec.loader is not None
    bench_read_floor = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(bench_read_floor)

    (rows,) = ModelArrays.generate(50).constraint_batches(50, as_numpy=False)
    assert bench_read_floor.read_rows(rows["fs_vars"], rows["fs_coeffs"], rows["fs_consts"], rows["senses"],
                                      rows["rhss"]) == 150
    assert bench_read_floor.read_variables([0.0, 1.0], [2.0, 3.0], ["C", "I"]) == 2
    with pytest.raises(TypeError):
        bench_read_floor.read_variables([0.0, "1"], [2.0, 3.0], ["C", "I"])
    with pytest.raises(TypeError):
        bench_read_floor.read_rows([[0, 1.5]], [[1.0, 1.0]], [0.0], ["<"], [1.0])


@pytest.mark.parametrize("script, expected", [
    ("print('run 1: 0.5 s'); print('RESULT {\"seconds\": 0.5, \"runs\": [0.5]}')", {"seconds": 0.5, "runs": [0.5]}),
    ("print('RESULT seconds=0.250000 peak_rss_kib=1024 solver_calls=unknown')",
     {"seconds": 0.25, "peak_rss_kib": 1024.0, "solver_calls": "unknown"}),
    ("import sys; print('RESULT {}'); sys.exit('measure.py: built 3 rows')", {"unavailable": "failed (measure.py: built 3 rows)"}),
    ("print('no result line')", {"unavailable": "failed (no output)"}),
    ("import time; time.sleep(5)", {"unavailable": "took over 1 s"}),
])
def test_results_and_failures_of_a_measuring_process(script: str, expected: dict) -> None:
    assert compare.run([sys.executable, "-c", script], timeout=1, quiet=True) == expected


def test_targets_report_unmeasured_and_failed_figures() -> None:
    def row(key: str, seconds: float | None) -> compare.Row:
        made = compare.Row(key, key, "velarix", "noop")
        made.results[100] = {"seconds": seconds} if seconds else {"unavailable": "missing"}
        return made

    rows = [row("velarix-lists-noop", 0.3), row("read-floor", 0.2), row("velarix-numpy-noop", 0.1),
            row("cpp-floor-noop", None)]
    extra = {"threads": {"ratio": 0.9, "gil_released": True, "sequential_cores": 0.5},
             "memory-lists": {"ratio": 1.05}}
    verdicts = {what: (value, verdict) for what, value, verdict in
                compare.targets(rows, extra, compare.argparse.Namespace(sizes=[100]))}
    assert verdicts["n=100: lists / read floor (no-op) <= 1.2"] == ("1.50x", "NOT MET")
    assert verdicts["n=100: numpy / C++ floor (no-op) <= 1.5"] == ("n/a", "not measured")
    assert verdicts["transient memory of a batch, lists / arrays handed over <= 1.1"] == ("1.05x", "met")
    threads = verdicts["two models: two threads / one after the other <= 0.6"]
    assert threads[1].startswith("not judged: the process got 0.50 cores")


# The least possible value of a floor target: printed only when it is above the target.
@pytest.mark.parametrize("read, calls, lists, expected", [
    (0.2, 0.1, 0.1, {"n=100:   least possible (read floor + calls + lists)": ("2.00x", "above 1.2: out of reach"),
                     "n=100:   least possible (C++ floor + lists)": ("2.00x", "above 1.5: out of reach")}),
    (1.0, 1.0, 0.1, {"n=100:   least possible (read floor + calls + lists)": ("2.10x", "above 1.2: out of reach")}),
])
def test_targets_out_of_reach_are_named(read: float, calls: float, lists: float, expected: dict) -> None:
    rows = []
    for key, seconds in (("read-floor", read), ("cpp-floor-noop", calls), ("result-lists", lists)):
        made = compare.Row(key, key, "floor", "noop")
        made.results[100] = {"seconds": seconds}
        rows.append(made)
    verdicts = {what: (value, verdict) for what, value, verdict in
                compare.targets(rows, {}, compare.argparse.Namespace(sizes=[100])) if "least possible" in what}
    assert verdicts == expected


def test_the_solution_read_is_judged_against_single_calls_and_highspy() -> None:
    rows = []
    for key, seconds in (("read-x-list", 0.05), ("read-x-single", 1.0), ("highspy-read-x", 0.02)):
        made = compare.Row(key, key, "velarix", "highs")
        made.results[100] = {"seconds": seconds}
        rows.append(made)
    verdicts = {what: (value, verdict) for what, value, verdict in
                compare.targets(rows, {}, compare.argparse.Namespace(sizes=[100])) if "read X" in what}
    assert verdicts == {
        "n=100: read X in one call / n get_var_value calls <= 0.1": ("0.05x", "met"),
        "n=100: read X (list) / highspy getSolution().col_value <= 1.5": ("2.50x", "NOT MET"),
        "n=100: read X (numpy) / highspy getSolution().col_value <= 1.5": ("n/a", "not measured"),
    }
