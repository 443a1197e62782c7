"""Ctrl-C during optimize(): the solve stops with the interrupted status, its
best solution stays readable, no KeyboardInterrupt follows, and SIGINT is
Python's again once optimize() returns. Each case runs in a child process that
receives a real signal."""

from __future__ import annotations

import os
import signal
import subprocess
import sys
import textwrap
import time
from pathlib import Path

import pytest

highs = pytest.importorskip("velarix_gurobi_highs")
TESTS = Path(__file__).resolve().parent

# Builds `model`: a knapsack HiGHS cannot close within the time limit given.
# A shell starts `pytest &` with SIGINT ignored, and its children inherit that;
# the child takes Python's own handling back, as an interactive run has it.
PRELUDE = textwrap.dedent("""
    import signal, sys, threading, time
    signal.signal(signal.SIGINT, signal.default_int_handler)
    import velarix_gurobi_highs
    import velarix_helpers

    def hard_knapsack(time_limit):
        return velarix_helpers.hard_knapsack(velarix_gurobi_highs.library_path(), time_limit)

    def say(*words):
        print(*words, flush=True)
""")


def run_child(body: str, signal_after: float) -> tuple[list[str], float]:
    """Runs PRELUDE + body; sends SIGINT `signal_after` seconds after the child
    prints "go". Returns the child's lines after "go" and the seconds from the
    signal to the first of them."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(filter(None, [str(TESTS), os.environ.get("PYTHONPATH")])))
    child = subprocess.Popen([sys.executable, "-c", PRELUDE + textwrap.dedent(body)], stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True, env=env)
    try:
        assert child.stdout is not None
        for line in child.stdout:
            if line.strip() == "go":
                break
        else:
            pytest.fail("the child ended before it started solving")
        time.sleep(signal_after)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        first = child.stdout.readline()
        answered = time.monotonic() - sent
        rest = child.stdout.read()
        child.wait(timeout=120)
        return [first.rstrip("\n"), *rest.splitlines()], answered
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()


def test_sigint_stops_the_solve_in_the_main_thread():
    lines, after_signal = run_child("""
        model, x = hard_knapsack(60.0)
        handler = signal.getsignal(signal.SIGINT)
        say("go")
        began = time.monotonic()
        status = model.optimize()
        say("status", status, "seconds", round(time.monotonic() - began, 3))
        say("objective", model.get_objective_value())
        # Binary within the solver's integrality tolerance: an incumbent from a
        # heuristic need not hold exact zeros and ones.
        say("values", all(min(abs(v), abs(v - 1.0)) <= 1e-5 for v in map(model.get_var_value, x)))
        time.sleep(0.3)  # a KeyboardInterrupt still pending would surface here
        say("went on", signal.getsignal(signal.SIGINT) is handler)
        # The model is whole: it takes more work and solves again.
        model.add_constraint([x[0]], [1.0], 0.0, "<", 0.0)
        model.set_optimizer_attr("TimeLimit", 0.2)
        say("again", model.optimize())
        try:
            signal.raise_signal(signal.SIGINT)
            time.sleep(1)
            say("no KeyboardInterrupt after the solve")
        except KeyboardInterrupt:
            say("KeyboardInterrupt after the solve")
    """, signal_after=1.0)
    status, objective, values, went_on, again, after = lines
    assert status.startswith("status 0 seconds ")
    assert objective.startswith("objective ") and float(objective.split()[1]) > 0
    assert values == "values True"
    assert went_on == "went on True"
    assert again == "again 0"
    assert after == "KeyboardInterrupt after the solve"
    assert after_signal < 1.0  # of a solve limited to 60 s


def test_sigint_during_a_solve_in_another_thread_interrupts_the_main_thread():
    """Only the main thread's solve takes SIGINT over: elsewhere Python's handler stays."""
    lines, after_signal = run_child("""
        model, _ = hard_knapsack(3.0)
        statuses = []
        def solve():
            began = time.monotonic()
            statuses.append(model.optimize())
            statuses.append(round(time.monotonic() - began, 3))
        solver = threading.Thread(target=solve)
        solver.start()
        time.sleep(0.3)
        say("go")
        try:
            time.sleep(30)
            say("main thread slept on")
        except KeyboardInterrupt:
            say("KeyboardInterrupt in the main thread")
        solver.join()
        say("solve ended with", statuses[0], "after", statuses[1])
    """, signal_after=0.5)
    assert lines[0] == "KeyboardInterrupt in the main thread"
    assert lines[1].startswith("solve ended with 0 after ")
    assert after_signal < 1.0  # Python's handler answered at once
    assert float(lines[-1].split()[-1]) > 2.0  # the solve ran on to its 3 s limit
