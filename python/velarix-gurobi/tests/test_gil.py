"""optimize() runs without the interpreter lock: other threads go on meanwhile,
and the access guard alone keeps them off the model being solved."""

from __future__ import annotations

import threading
import time

import pytest

import velarix_gurobi
import velarix_helpers

highs = pytest.importorskip("velarix_gurobi_highs")

# Every solve here stops at this limit at the latest; they last about that long.
SOLVE_SECONDS = 1.0


def hard_knapsack(time_limit: float = SOLVE_SECONDS) -> velarix_gurobi.Model:
    return velarix_helpers.hard_knapsack(highs.library_path(), time_limit)[0]


def test_other_threads_run_while_a_model_solves():
    solving = hard_knapsack()
    other = hard_knapsack()
    seen: dict[str, object] = {}
    started = threading.Event()
    finished = threading.Event()

    def meanwhile() -> None:
        assert started.wait(timeout=30)
        time.sleep(0.2)  # well inside the solve
        seen["running"] = not finished.is_set()
        for label, call in (("add", solving.add_variable), ("read", lambda: solving.get_var_value(0))):
            try:
                call()
            except RuntimeError as error:
                seen[label] = str(error)
        seen["other model"] = other.add_variable()
        ticks = 0
        while not finished.is_set():
            ticks += 1
        seen["ticks"] = ticks

    thread = threading.Thread(target=meanwhile)
    thread.start()
    started.set()
    began = time.monotonic()
    status = solving.optimize()
    elapsed = time.monotonic() - began
    finished.set()
    thread.join(timeout=30)

    assert seen["running"] is True
    assert seen["add"] == "Already borrowed"
    assert seen["read"] == "Already mutably borrowed"
    assert seen["other model"] == 40
    assert seen["ticks"] > 1000  # a thread shut out by the solve would count nothing
    assert status == 0 and elapsed >= SOLVE_SECONDS * 0.5
    # The refused calls left nothing behind, and the solution is readable.
    assert solving.add_variable() == 40
    assert solving.get_objective_value() is not None

