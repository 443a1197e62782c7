"""optimize() runs without the interpreter lock: other threads go on meanwhile,
and the access guard alone keeps them off the model being solved."""

from __future__ import annotations

import threading
import time

import pytest

import velarix_gurobi

highs = pytest.importorskip("velarix_gurobi_highs")

# Every solve here stops at this limit at the latest; they last about that long.
SOLVE_SECONDS = 1.0


def hard_knapsack(time_limit: float = SOLVE_SECONDS) -> velarix_gurobi.Model:
    """Four knapsack rows over 40 binaries: far beyond a minute for HiGHS to close,
    an incumbent found at once; the time limit ends the solve."""
    import random

    rnd = random.Random(2)
    model = velarix_gurobi.Model(dll_path=highs.library_path())
    model.set_optimizer_attr("Silent", True)
    model.set_optimizer_attr("TimeLimit", time_limit)
    x = model.add_variables(40, vtypes=["B"] * 40)
    totals = [0] * 40
    for _ in range(4):
        weights = [rnd.randint(0, 99) for _ in range(40)]
        model.add_constraint(x, [float(w) for w in weights], 0.0, "<", float(sum(weights) // 2))
        totals = [t + w for t, w in zip(totals, weights)]
    model.set_objective(x, [float(t) for t in totals], 0.0, 1)
    return model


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

