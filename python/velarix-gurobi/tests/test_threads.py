"""Models used from many Python threads at once, on the fake solver.

Each call holds the interpreter lock from start to end, so plain calls from
threads never meet; the access guard refuses a call only while another call on
the same Model is paused in Python code (a conversion hook).
"""

from __future__ import annotations

import sys
import threading
from typing import Callable

import pytest

import velarix_gurobi
from fake_solver import FakeSolver

THREADS = 8


@pytest.fixture
def fast_switching():
    """Let the interpreter switch threads as often as it can."""
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    yield
    sys.setswitchinterval(interval)


def run_threads(work: Callable[[int], None]) -> None:
    """Runs work(0..THREADS-1) in threads started together; re-raises the first failure."""
    start = threading.Barrier(THREADS)
    failures: list[BaseException] = []

    def body(k: int) -> None:
        try:
            start.wait()
            work(k)
        except BaseException as error:  # noqa: BLE001 - handed to the main thread
            failures.append(error)

    threads = [threading.Thread(target=body, args=(k,)) for k in range(THREADS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if failures:
        raise failures[0]


def test_threads_on_shared_and_own_models_lose_and_double_nothing(fake: FakeSolver, fake_path: str,
                                                                   fast_switching) -> None:
    fake.set_recording(False)
    fake.set_int_attr("Status", 2)
    fake.set_dbl_attr("ObjVal", 3.0)
    shared = velarix_gurobi.Model(dll_path=fake_path)
    rounds = 1000
    variables: list[list[int]] = [[] for _ in range(THREADS)]
    rows: list[list[int]] = [[] for _ in range(THREADS)]

    def work(k: int) -> None:
        own = velarix_gurobi.Model(dll_path=fake_path)
        own_ids, own_rows = [], []
        for i in range(rounds):
            variables[k].append(shared.add_variable())
            batch = shared.add_variables(3)
            assert batch == list(range(batch[0], batch[0] + 3))  # a batch is never split
            variables[k].extend(batch)
            rows[k].append(shared.add_constraint([batch[0]], [1.0], 0.0, "<", float(i)))
            rows[k].extend(shared.add_constraints([[batch[1]], [batch[2]]], [[1.0], [2.0]], [0.0, 0.0], ["<", ">"],
                                                  [1.0, 2.0]))
            shared.set_optimizer_attr("Threads", k)
            assert shared.get_objective_value() == 3.0
            own_ids.append(own.add_variable())
            own_rows.append(own.add_constraint([own_ids[-1]], [1.0], 0.0, "=", 1.0))
            assert own.optimize() == 1
            # A model made and dropped in the middle of all this.
            velarix_gurobi.Model(dll_path=fake_path)
        assert own_ids == list(range(rounds)) and own_rows == list(range(rounds))

    run_threads(work)

    handed_out = sorted(i for ids in variables for i in ids)
    assert handed_out == list(range(THREADS * rounds * 4))
    assert sorted(i for ids in rows for i in ids) == list(range(THREADS * rounds * 3))
    assert shared.add_variable() == THREADS * rounds * 4  # the counter agrees with what went out
    del shared
    assert fake.live_models() == fake.live_envs() == fake.bad_handles() == 0
    assert fake.models_created() == fake.models_freed() == 1 + THREADS * (1 + rounds)


class PausingBound:
    """A bound whose conversion pauses, holding its call's access, until told to go on."""

    def __init__(self) -> None:
        self.inside = threading.Event()
        self.go_on = threading.Event()

    def __float__(self) -> float:
        self.inside.set()
        assert self.go_on.wait(timeout=30)
        return 0.0


def test_a_call_paused_in_a_hook_refuses_other_threads_only_on_its_model(fake: FakeSolver, fake_path: str) -> None:
    shared = velarix_gurobi.Model(dll_path=fake_path)
    other = velarix_gurobi.Model(dll_path=fake_path)
    bound = PausingBound()
    seen: dict[str, object] = {}

    def paused() -> None:
        seen["paused"] = shared.add_variable(lb=bound)

    thread = threading.Thread(target=paused)
    thread.start()
    try:
        assert bound.inside.wait(timeout=30)
        with pytest.raises(RuntimeError, match="^Already borrowed$"):
            shared.add_variable()
        with pytest.raises(RuntimeError, match="^Already mutably borrowed$"):
            shared.get_var_value(0)
        with pytest.raises(RuntimeError, match="^Already mutably borrowed$"):
            shared.get_objective_value()
        assert other.add_variable() == 0  # another model is not held
    finally:
        bound.go_on.set()
        thread.join()
    assert seen["paused"] == 0  # the refused calls used no identifier
    assert shared.add_variable() == 1


class YieldingFloat:
    """A coefficient whose conversion lets other threads run in the middle of its call."""

    def __init__(self, value: float) -> None:
        self.value = value

    def __float__(self) -> float:
        threading.Event().wait(0.0001)
        return self.value


def test_conflicts_from_paused_calls_lose_no_identifier(fake: FakeSolver, fake_path: str, fast_switching) -> None:
    fake.set_recording(False)
    shared = velarix_gurobi.Model(dll_path=fake_path)
    shared.add_variables(2)
    rounds = 150
    granted: list[list[int]] = [[] for _ in range(THREADS)]
    conflicts: list[str] = []

    def work(k: int) -> None:
        for i in range(rounds):
            try:
                if k % 2:
                    granted[k].append(shared.add_constraint([0, 1], [1.0, YieldingFloat(2.0)], 0.0, "<", 1.0))
                else:
                    granted[k].append(shared.add_constraint([0], [1.0], 0.0, ">", float(i)))
            except RuntimeError as conflict:
                conflicts.append(str(conflict))

    run_threads(work)

    assert conflicts, "no call ever met another one paused in its hook"
    assert set(conflicts) == {"Already borrowed"}
    indices = sorted(i for ids in granted for i in ids)
    assert indices == list(range(THREADS * rounds - len(conflicts)))
    assert shared.add_constraint([], [], 0.0, "=", 0.0) == len(indices)
