"""GRBterminate from another thread, separate environments solving at once, and
Threads. ctypes releases the interpreter lock around every call, so these are
real concurrent calls into the engine."""

import ctypes as C
import os
import random
import re
import threading
import time
from collections.abc import Iterator
from typing import Any

import pytest
from engine_driver import CALLBACK, LOG_CALLBACK, Env, Model, hard_knapsack, ok, open_env


def hard_mip(engine_model: Model) -> None:
    hard_knapsack(engine_model)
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


# Threads: HiGHS keeps one scheduler of worker threads for each thread that runs it.


def scheduler_threads(lib: C.CDLL) -> int:
    """The size of the scheduler HiGHS keeps for the calling thread (0: none), from the libhighs the engine loaded."""
    from pathlib import Path

    for line in Path("/proc/self/maps").read_text().splitlines():
        if "libhighs" in Path(line.split()[-1]).name:
            highs = C.CDLL(line.split()[-1])
            highs.Highs_getThreadSchedulerNumThreads.restype = C.c_int
            return highs.Highs_getThreadSchedulerNumThreads()
    raise AssertionError("the engine loaded no libhighs")


def logged_mip(engine_model: Model, lines: list[bytes]) -> Any:
    """A small knapsack whose solve's log (HiGHS states its thread count) goes to `lines`."""
    rnd = random.Random(3)
    ok(engine_model.add_vars(30, vtype="B" * 30))
    ok(engine_model.add_constr(list(range(30)), [rnd.randint(5, 40) for _ in range(30)], "<", 300))
    engine_model.set_objective([rnd.randint(1, 30) for _ in range(30)], sense=-1)
    engine_model.env.set("OutputFlag", 1)
    engine_model.env.set("LogToConsole", 0)
    log = LOG_CALLBACK(lambda msg, data: lines.append(msg) or 0)
    ok(engine_model.lib.GRBsetlogcallbackfunc(engine_model.handle, log, None))
    return log


def threads_used(lines: list[bytes]) -> int:
    """The thread count HiGHS's MIP log states ("using up to W workers across T threads")."""
    counts = [int(m.group(1)) for line in lines if (m := re.search(rb"workers across (\d+) threads", line))]
    assert counts, "HiGHS logged no thread count"
    return counts[-1]


def test_threads_sizes_highs_s_scheduler_for_each_solve(engine_model: Model) -> None:
    lines: list[bytes] = []
    keep = logged_mip(engine_model, lines)
    default: list[int] = []

    def fresh_thread_default() -> None:
        # A thread that never ran HiGHS, for HiGHS's own choice with Threads 0.
        with open_env(engine_model.lib) as env:
            other = Model(engine_model.lib, env)
            try:
                other_lines: list[bytes] = []
                other_keep = logged_mip(other, other_lines)
                other.optimize()
                default.append(threads_used(other_lines))
                del other_keep
            finally:
                other.free()

    probe = threading.Thread(target=fresh_thread_default)
    probe.start()
    probe.join(timeout=60)
    wanted = [1, 2, 1, 0] if (os.cpu_count() or 1) >= 2 else [1, 0]
    for threads in wanted:
        engine_model.env.set("Threads", threads)
        lines.clear()
        assert engine_model.optimize() == 2
        expected = threads or default[0]
        assert threads_used(lines) == expected
        assert scheduler_threads(engine_model.lib) == expected
    del keep


def test_two_models_with_their_own_threads_on_two_threads(lib: C.CDLL, env: Env, second_env: Env) -> None:
    """Each calling thread has its own scheduler: models solving at once on two threads keep their counts."""
    if (os.cpu_count() or 1) < 2:
        pytest.skip("needs two cores")
    counts: dict[int, int] = {}

    def solve(threads: int, environment: Env) -> None:
        m = Model(lib, environment)
        try:
            lines: list[bytes] = []
            keep = logged_mip(m, lines)
            m.env.set("Threads", threads)
            for _ in range(3):
                assert m.optimize() == 2
            counts[threads] = threads_used(lines)
            del keep
        finally:
            m.free()

    workers = [threading.Thread(target=solve, args=(t, e)) for t, e in ((1, env), (2, second_env))]
    for w in workers:
        w.start()
    for w in workers:
        w.join(timeout=60)
    assert counts == {1: 1, 2: 2}


def test_a_solve_inside_another_solve_s_callback_keeps_its_scheduler(lib: C.CDLL, engine_model: Model,
                                                                      second_env: Env) -> None:
    """The outer solve's scheduler is running: the inner solve uses it as it is, whatever its Threads."""
    outer = engine_model
    lines: list[bytes] = []
    keep = logged_mip(outer, lines)
    outer.env.set("Threads", 1)
    inner = Model(lib, second_env)
    inner_lines: list[bytes] = []
    inner_keep = logged_mip(inner, inner_lines)
    inner.env.set("Threads", 2)
    statuses: list[int] = []

    def call(model: Any, cbdata: Any, where: int, usrdata: Any) -> int:
        if where == 4 and not statuses:  # MIPSOL
            statuses.append(inner.optimize())
        return 0

    function = CALLBACK(call)
    try:
        ok(lib.GRBsetcallbackfunc(outer.handle, function, None))
        assert outer.optimize() == 2
        assert statuses == [2]
        assert threads_used(inner_lines) == 1
    finally:
        inner.free()
    del keep, inner_keep
