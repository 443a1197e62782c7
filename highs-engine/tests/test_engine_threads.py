"""GRBterminate from another thread, and separate environments solving at once.
ctypes releases the interpreter lock around every call, so these are real
concurrent calls into the engine."""

import ctypes as C
import random
import threading
import time
from collections.abc import Iterator

import pytest
from engine_driver import Env, Model, ok, open_env


def hard_mip(engine_model: Model) -> None:
    """A 4 x 40 binary knapsack that HiGHS takes far longer than a minute to close,
    with an incumbent found at once."""
    rnd = random.Random(2)
    ok(engine_model.add_vars(40, vtype="B" * 40))
    totals = [0] * 40
    for _ in range(4):
        a = [rnd.randint(0, 99) for _ in range(40)]
        ok(engine_model.add_constr(list(range(40)), a, "<", sum(a) // 2))
        totals = [t + x for t, x in zip(totals, a)]
    engine_model.set_objective(totals, sense=-1)
    # A safety net: should terminate fail, the solve ends anyway, as a time limit.
    ok(engine_model.env.set("TimeLimit", 60.0))


def start(engine_model: Model) -> threading.Thread:
    thread = threading.Thread(target=engine_model.optimize)
    thread.start()
    return thread


@pytest.fixture
def second_env(lib: C.CDLL) -> Iterator[Env]:
    with open_env(lib) as e:
        yield e


def test_terminate_stops_a_running_solve(engine_model: Model) -> None:
    hard_mip(engine_model)
    solving = start(engine_model)
    time.sleep(1.0)
    assert solving.is_alive()
    stopped_at = time.monotonic()
    engine_model.lib.GRBterminate(engine_model.handle)
    solving.join(timeout=30)
    assert not solving.is_alive()
    assert time.monotonic() - stopped_at < 10
    assert engine_model.int_attr("Status") == 11
    # The best solution found so far stays readable.
    assert engine_model.int_attr("SolCount") == 1
    assert engine_model.dbl_attr("ObjVal") == pytest.approx(sum(c * x for c, x in zip(
        engine_model.array("Obj", 40), engine_model.array("X", 40))))
    assert engine_model.dbl_attr("ObjBound") >= engine_model.dbl_attr("ObjVal")


def test_terminate_before_the_solve_is_dropped(engine_model: Model) -> None:
    ok(engine_model.add_vars(1, ub=[3]))
    engine_model.set_objective([1], sense=-1)
    engine_model.lib.GRBterminate(engine_model.handle)
    assert engine_model.optimize() == 2
    assert engine_model.dbl_attr("ObjVal") == 3


def test_two_environments_solve_at_once(lib: C.CDLL, env: Env, second_env: Env) -> None:
    # While one solve runs, a model of another environment is built and solved
    # to the end: nothing makes the second wait for the first.
    long_model, short_model = Model(lib, env), Model(lib, second_env)
    try:
        hard_mip(long_model)
        solving = start(long_model)
        time.sleep(0.5)

        def build_and_solve() -> None:
            rnd = random.Random(5)
            ok(short_model.add_vars(50, ub=[1] * 50, vtype="I" * 50))
            for _ in range(30):
                ok(short_model.add_constr(list(range(50)), [rnd.randint(1, 9) for _ in range(50)], "<", 60))
            short_model.set_objective([rnd.randint(1, 9) for _ in range(50)], sense=-1)
            short_model.optimize()

        other = threading.Thread(target=build_and_solve)
        other.start()
        other.join(timeout=50)
        assert not other.is_alive()
        assert short_model.int_attr("Status") == 2
        assert solving.is_alive()
        lib.GRBterminate(long_model.handle)
        solving.join(timeout=30)
        assert long_model.int_attr("Status") == 11
    finally:
        long_model.free()
        short_model.free()


def test_many_threads_each_with_its_own_environment(lib: C.CDLL) -> None:
    results: dict[int, float] = {}

    def work(k: int) -> None:
        with open_env(lib) as env:
            for _ in range(5):
                m = Model(lib, env)
                ok(m.add_vars(2, ub=[k, k], vtype="CI"))
                m.set_objective([1, 2], sense=-1)
                ok(m.add_constr([0, 1], [1, 1], "<", k + 0.5))
                m.optimize()
                results[k] = m.dbl_attr("ObjVal")
                m.free()

    threads = [threading.Thread(target=work, args=(k,)) for k in range(1, 9)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=60)
    assert results == {k: pytest.approx(2 * k + 0.5) for k in range(1, 9)}
