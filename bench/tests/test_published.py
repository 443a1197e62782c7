"""The published models: that each describes the model its benchmark names,
and that every contender builds it from the same arrays and reaches its known
optimum (small sizes, solved fully; nothing is timed here)."""

from __future__ import annotations

import json
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

import published
from published_models import lp, pmedian, queens

BENCH = Path(__file__).resolve().parent.parent


def rows(m) -> list[tuple[list[int], list[float], str, float]]:
    return [(m.index[a:b].tolist(), m.value[a:b].tolist(), s, r)
            for a, b, s, r in zip(m.starts, m.starts[1:], m.sense.tolist(), m.rhs.tolist())]


def test_lp_rows_pair_x_with_y_and_the_optimum_follows_the_size() -> None:
    m = lp(2)  # x00 x01 x10 x11 are columns 0..3, y the next four
    assert rows(m) == [([0, 4], [1.0, -1.0], ">", 0.0), ([1, 5], [1.0, -1.0], ">", 0.0),
                       ([2, 6], [1.0, -1.0], ">", 1.0), ([3, 7], [1.0, -1.0], ">", 1.0),
                       ([0, 4], [1.0, 1.0], ">", 0.0), ([1, 5], [1.0, 1.0], ">", 0.0),
                       ([2, 6], [1.0, 1.0], ">", 0.0), ([3, 7], [1.0, 1.0], ">", 0.0)]
    assert m.obj.tolist() == [2.0] * 4 + [1.0] * 4
    assert np.isneginf(m.lb).all() and np.isposinf(m.ub).all()
    assert (lp(500).optimum, lp(2).optimum) == (500 * 500 * 499 / 4, 1.0)


def test_pmedian_assigns_each_customer_once_and_links_it_to_its_location() -> None:
    m = pmedian(2)  # x[l,m] is column 2l + m, y[l] is column 4 + l
    assert rows(m) == [([0, 2], [1.0, 1.0], "=", 1.0), ([1, 3], [1.0, 1.0], "=", 1.0),
                       ([0, 4], [1.0, -1.0], "<", 0.0), ([1, 4], [1.0, -1.0], "<", 0.0),
                       ([2, 5], [1.0, -1.0], "<", 0.0), ([3, 5], [1.0, -1.0], "<", 0.0),
                       ([4, 5], [1.0, 1.0], "=", 1.0)]
    assert m.obj.tolist() == [2.0, 1.5, 1.5, 1 + 1 / 3, 0.0, 0.0]
    assert m.optimum == pytest.approx(1.5 + 1 + 1 / 3)


def test_queens_covers_every_line_of_the_board_once() -> None:
    n = 5
    m = queens(n)
    lines = rows(m)
    assert len(lines) == 2 * n + 2 * (2 * n - 3)
    assert all(coeffs == [1.0] * len(ids) for ids, coeffs, _, _ in lines)
    assert [len(ids) for ids, *_ in lines[:2 * n]] == [n] * 2 * n
    assert {s for *_, s, _ in lines[:2 * n]} == {"="} and {s for *_, s, _ in lines[2 * n:]} == {"<"}
    squares = [{(i // n, i % n) for i in ids} for ids, *_ in lines[2 * n:]]
    assert all(len({r - c for r, c in d}) == 1 or len({r + c for r, c in d}) == 1 for d in squares)
    assert len({frozenset(d) for d in squares}) == len(squares)  # no diagonal twice
    # every square lies on two diagonals; the four one-square diagonals at the corners are left out
    assert sum(len(d) for d in squares) == 2 * n * n - 4


def test_runs_of_equal_length_rows_keep_the_order() -> None:
    assert pmedian(3).runs_of_equal_length() == [(0, 3, 3), (3, 12, 2), (12, 13, 3)]
    assert lp(3).runs_of_equal_length() == [(0, 18, 2)]


# Contenders that must run wherever this module is installed: a failure is a fault, not a skip.
OURS = {"velarix-lists", "velarix-numpy", "velarix-matrix"}


# highspy alone runs none of our code; under the sanitizers, the leak checker's tracer fails on its worker threads.
@pytest.mark.parametrize("contender", [pytest.param(c, marks=pytest.mark.unsanitized) if c == "highspy" else c
                                       for c in sorted(published.CONTENDERS)])
@pytest.mark.parametrize("model, size", [("lp", 4), ("pmedian", 5), ("queens", 6)])
def test_every_contender_reaches_the_known_optimum(model: str, size: int, contender: str) -> None:
    done = subprocess.run([sys.executable, str(BENCH / "published.py"), "one", model, str(size), contender,
                           "--solve-all"], capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    result = json.loads(done.stdout.splitlines()[-1].removeprefix("RESULT "))
    if "unavailable" in result and contender not in OURS:
        pytest.skip(f"{contender}: {result['unavailable']}")
    expected = {"lp": lp, "pmedian": pmedian, "queens": queens}[model](size).optimum
    assert result["objective"] == pytest.approx(expected, rel=1e-6)
    assert result["build"] > 0 and result["solve"] > 0


def test_a_wrong_answer_fails_the_run(monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.setattr(published.Highspy, "solve", lambda self, limit: 0.5)
    with pytest.raises(SystemExit, match="found 0.5, the optimum is 1.0"):
        published.measure_one("lp", 2, "highspy", solve_all=False)


def test_the_verdict_compares_the_largest_size_against_the_fastest_peer() -> None:
    table = {"lp": {"100": {"velarix-lists": {"build": 9.0}, "highspy": {"build": 1.0}},
                    "500": {"velarix-lists": {"build": 2.0}, "velarix-numpy": {"build": 1.0},
                            "highspy": {"build": 4.0}, "poi-highs": {"unavailable": "x"},
                            "gurobipy-matrix": {"build": 3.0}}},
             "queens": {"100": {"velarix-lists": {"build": 1.0}}}}
    assert published.verdicts(table) == [
        "lp 500: fastest velarix_gurobi build / fastest peer (gurobipy-matrix) = 0.33x, target below 1: met",
        "queens 100: velarix_gurobi builds faster than every peer: not measured"]


def test_the_table_shows_build_and_solve_and_leaves_out_contenders_that_never_ran() -> None:
    import published_chart

    table = {"lp": {"200": {"velarix-lists": {"build": 0.5, "solve": 1.25}, "highspy": {"unavailable": "x"}},
                    "100": {"velarix-lists": {"build": 0.25, "solve": 0.5}, "highspy": {"build": 0.125}}}}
    assert published_chart.markdown(table).splitlines() == [
        "", "| pyoptinterface's LP (N), build s (solve s) | 100 | 200 |", "| --- | ---: | ---: |",
        "| velarix_gurobi, lists (engine) | 0.250 (0.50) | 0.500 (1.25) |",
        "| highspy, numpy batch | 0.125 | n/a |"]
