"""Every run the engine starts ends: GRBcomputeIIS under TimeLimit, and the
models on which HiGHS 1.16.1 itself never returned or crashed, mended by the
patches in highs-engine/patches. Each model that could hang or crash runs in a
child process with a timeout, so that a fault fails its test instead of the run."""

from __future__ import annotations

import ctypes as C
import json
import subprocess
import sys
from pathlib import Path

import pytest
from engine_driver import Model, child_environment, ok
from solver_contract import ERROR

TOOLS = Path(__file__).resolve().parents[1] / "tools"


def run_child(script: str, *args: str, timeout: float = 120) -> list[str]:
    """The words the child printed; the child must end by itself, without a signal."""
    done = subprocess.run([sys.executable, "-c", script, *args], capture_output=True, text=True, timeout=timeout,
                          env=child_environment())
    assert done.returncode == 0, done.stderr[-2000:]
    return done.stdout.split()


IIS_OF_TWO_BINARIES = """
from engine_driver import load, open_env, Model, ok
lib = load()
with open_env(lib) as env:
    m = Model(lib, env)
    ok(m.add_vars(2, vtype="BB"))
    ok(m.add_constr([0, 1], [-5, -81.375], "=", 98.371 + 10))  # -5a - 81.375b - 10 = 98.371
    print(m.optimize(), m.lib.GRBcomputeIIS(m.handle), m.int_attr("IISMinimal"),
          *m.values("int", "IISConstr"), *m.values("int", "IISLB"), *m.values("int", "IISUB"))
"""


def test_iis_of_an_equation_without_integer_solutions_ends() -> None:
    # Without its bounds the row has no integer solution over unbounded columns, which HiGHS's
    # search never proved: the filter's run with both bounds dropped never returned.
    assert run_child(IIS_OF_TWO_BINARIES) == ["3", "0", "1", "1", "0", "0", "0", "0"]


def test_iis_stopped_by_its_time_limit_keeps_every_member(engine_model: Model) -> None:
    # Stopped before it could drop anything, the subsystem is the whole model: infeasible, not minimal.
    m = engine_model
    ok(m.add_vars(2, ub=[4, 4]))
    ok(m.add_constr([0, 1], [1, 1], ">", 10))
    ok(m.add_constr([0], [1], "<", 3))
    ok(m.env.set("TimeLimit", 0.0))
    ok(m.lib.GRBcomputeIIS(m.handle))
    assert m.int_attr("IISMinimal") == 0
    assert m.values("int", "IISConstr") == [1, 1]
    assert (m.values("int", "IISLB"), m.values("int", "IISUB")) == ([1, 1], [1, 1])
    # With time, the filter drops what the infeasibility does not need.
    ok(m.env.set("TimeLimit", 60.0))
    m.lib.GRBterminate(m.handle)  # a request made before the computation starts is dropped, as for a solve
    ok(m.lib.GRBcomputeIIS(m.handle))
    assert m.int_attr("IISMinimal") == 1
    assert m.values("int", "IISConstr") == [1, 0]
    assert (m.values("int", "IISLB"), m.values("int", "IISUB")) == ([0, 0], [1, 1])


def test_iis_minimal_before_any_iis(engine_model: Model) -> None:
    ok(engine_model.add_vars(1))
    engine_model.update()
    value = C.c_int()
    code = engine_model.lib.GRBgetintattr(engine_model.handle, b"IISMinimal", C.byref(value))
    assert code == ERROR.DATA_NOT_AVAILABLE


PRESOLVE_ON_HIGHS = """
import ctypes as C, sys
from pathlib import Path
from engine_driver import load, open_env
with open_env(load()):  # HiGHS as the engine loads it
    path = next(p for p in (line.split()[-1] for line in Path("/proc/self/maps").read_text().splitlines())
                if Path(p).name.startswith("libhighs"))
highs = C.CDLL(path)
P, I, D = C.c_void_p, C.c_int, C.c_double
highs.Highs_create.restype = P
highs.Highs_run.argtypes = highs.Highs_getModelStatus.argtypes = highs.Highs_destroy.argtypes = [P]
highs.Highs_setBoolOptionValue.argtypes = [P, C.c_char_p, I]
highs.Highs_setDoubleOptionValue.argtypes = [P, C.c_char_p, D]
highs.Highs_passMip.argtypes = [P, I, I, I, I, I, D] + [C.POINTER(D)] * 5 + [C.POINTER(I), C.POINTER(I),
                                                                           C.POINTER(D), C.POINTER(I)]
def a(t, *v):
    return (t * len(v))(*v)
h = highs.Highs_create()
highs.Highs_setBoolOptionValue(h, b"output_flag", 0)
highs.Highs_setDoubleOptionValue(h, b"large_matrix_value", float("inf"))
v = float(sys.argv[1])
# One binary x; the row v x = 1 twice.
highs.Highs_passMip(h, 1, 2, 2, 1, 1, 0.0, a(D, 0.0), a(D, 0.0), a(D, 1.0), a(D, 1.0, 1.0), a(D, 1.0, 1.0), a(I, 0),
                    a(I, 0, 1), a(D, v, v), a(I, 1))
highs.Highs_run(h)
print(highs.Highs_getModelStatus(h))
highs.Highs_destroy(h)
"""


def test_presolve_ends_on_a_row_whose_bounds_overflow() -> None:
    # HiGHS's own arithmetic turns the second row's bounds into NaN; its presolve then met the
    # deleted row for ever. The engine refuses such a coefficient (test_engine_value_range.py);
    # HiGHS itself, as the engine ships it, must still return.
    assert len(run_child(PRESOLVE_ON_HIGHS, "1e306")) == 1


@pytest.mark.parametrize("value", ["1e15", "1e20"])
def test_small_mips_with_one_large_coefficient_run_without_a_crash(value: str) -> None:
    # A short seeded slice of the documented long run (docs/engine.md): HiGHS's MIP solver
    # crashed on several of these (cases 3, 6, 15 and 38 of seed 0 at 1e20 without presolve).
    done = subprocess.run([sys.executable, str(TOOLS / "large_values.py"), "--values", value, "--presolve", "on",
                           "off", "--count", "60", "--batch", "60", "--timeout", "60", "--time-limit", "5", "--json"],
                          capture_output=True, text=True, timeout=900, env=child_environment())
    assert done.returncode == 0, done.stdout + done.stderr[-2000:]
    rows = [json.loads(line) for line in done.stdout.splitlines()]
    assert [(r["presolve"], r["crashes"], r["hangs"], r["refused"]) for r in rows] == [("on", 0, 0, 0), ("off", 0, 0, 0)]


@pytest.mark.parametrize("case", [5878, 6206])
def test_presolve_strengthening_a_row_with_a_huge_coefficient_ends(case: int) -> None:
    # Found by the long run: presolve's inequality strengthening looped for ever inside one call, deaf to
    # the time limit, on rows such as x0 - 1e15 x4 >= 8 over bounded integer columns.
    done = subprocess.run([sys.executable, str(TOOLS / "large_values.py"), "--values", "1e15", "--presolve", "on",
                           "--first", str(case), "--count", "1", "--timeout", "60", "--time-limit", "5", "--json"],
                          capture_output=True, text=True, timeout=300, env=child_environment())
    assert done.returncode == 0, done.stdout + done.stderr[-2000:]
    (row,) = [json.loads(line) for line in done.stdout.splitlines()]
    assert (row["crashes"], row["hangs"], row["refused"]) == (0, 0, 0)
