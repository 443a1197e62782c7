"""Values where they combine, and the range the engine solves: coefficients that
repeat a column are summed and the sum checked, every finite value is checked
against the engine's range, and a refused call leaves the model as it was and
every later call working (value_range.h)."""

from __future__ import annotations

import ctypes as C
import math
import mmap
import subprocess
import sys
from collections.abc import Callable
from pathlib import Path

import pytest
from engine_driver import Model, child_environment, ok
from solver_contract import ERROR

# The engine's range (value_range.h).
LARGEST_COEFFICIENT = 1e25
LARGEST_VALUE = 1e25


def message(m: Model) -> str:
    return m.lib.GRBgeterrormsg(m.env.handle).decode()


def ints(*values: int) -> C.Array[C.c_int]:
    return (C.c_int * len(values))(*values)


def doubles(*values: float) -> C.Array[C.c_double]:
    return (C.c_double * len(values))(*values)


def snapshot(m: Model) -> tuple[int, int, int]:
    m.update()
    return m.int_attr("NumVars"), m.int_attr("NumConstrs"), m.int_attr("NumNZs")


def still_works(m: Model, folder: Path) -> None:
    """Every later call works: update, a solve, a write."""
    m.update()
    assert m.optimize() in (2, 3, 4, 5)
    ok(m.lib.GRBwrite(m.handle, str(folder / "after.lp").encode()))


# Calls that sum coefficients given for one place, each value within the range
# and their sum beyond it: name, call, what the message names.
HALF = 0.6 * LARGEST_COEFFICIENT


def add_constr(m: Model) -> int:
    return m.add_constr([0, 0], [HALF, HALF], "=", 1.0)


def add_constrs_second_row(m: Model) -> int:
    return m.lib.GRBaddconstrs(m.handle, 2, 3, ints(0, 1), ints(1, 0, 0), doubles(1.0, HALF, HALF), b"<>",
                               doubles(1.0, 2.0), None)


def add_vars_column_form(m: Model) -> int:
    # A new column naming row 0 twice.
    return m.lib.GRBaddvars(m.handle, 1, 2, ints(0), ints(0, 0), doubles(-HALF, -HALF), None, None, None, None, None)


def add_qp_terms_across_calls(m: Model) -> int:
    ok(m.lib.GRBaddqpterms(m.handle, 1, ints(0), ints(1), doubles(HALF)))
    return m.lib.GRBaddqpterms(m.handle, 1, ints(1), ints(0), doubles(HALF))


SUMMED = "(the sum of the values given for it)"
SUMS: dict[str, tuple[Callable[[Model], int], str]] = {
    "GRBaddconstr": (add_constr, f"Coefficient of variable 0 in constraint 1 {SUMMED} {2 * HALF!r}"),
    "GRBaddconstrs": (add_constrs_second_row, f"Coefficient of variable 0 in constraint 2 {SUMMED} {2 * HALF!r}"),
    "GRBaddvars": (add_vars_column_form, f"Coefficient of variable 2 in constraint 0 {SUMMED} {-2 * HALF!r}"),
    "GRBaddqpterms": (add_qp_terms_across_calls, f"Quadratic objective term of variables 0 and 1 {SUMMED} {2 * HALF!r}"),
}


@pytest.mark.parametrize("name", SUMS)
def test_summed_coefficients_beyond_the_range_are_refused(engine_model: Model, name: str, tmp_path: Path) -> None:
    m = engine_model
    ok(m.add_vars(2, ub=[10, 10], obj=[1, 1]))
    ok(m.add_constr([0, 1], [1, 1], ">", 1))
    m.update()
    before = snapshot(m)
    call, text = SUMS[name]
    assert call(m) == ERROR.INVALID_ARGUMENT
    assert message(m) == (f"{text} is out of the range the HiGHS engine solves: its magnitude must be at most "
                          f"{LARGEST_COEFFICIENT:g}")
    assert snapshot(m) == before
    assert m.optimize() == 2 and m.dbl_attr("ObjVal") == 1.0
    still_works(m, tmp_path)


def test_a_sum_that_overflows_after_a_changed_coefficient(engine_model: Model, tmp_path: Path) -> None:
    # Each term finite, the sum not: the engine's own update crashed on it after a GRBchgcoeffs.
    m = engine_model
    ok(m.add_vars(1))
    ok(m.add_constr([], [], "=", 1.0))
    ok(m.lib.GRBchgcoeffs(m.handle, 1, ints(0), ints(0), doubles(2.0)))
    m.update()
    assert m.add_constr([0, 0], [1e308, 1e308], ">", 10.0) == ERROR.INVALID_ARGUMENT
    assert m.add_constr([0, 0], [HALF, HALF], ">", 10.0) == ERROR.INVALID_ARGUMENT
    assert snapshot(m) == (1, 1, 1)
    assert m.optimize() == 2 and m.element("X", 0) == 0.5
    # A refused row leaves nothing that could poison the model: the same row,
    # removed or never there, and later rows work.
    ok(m.add_constr([0], [1.0], "<", 3.0))
    still_works(m, tmp_path)
    assert snapshot(m) == (1, 2, 2)


@pytest.mark.parametrize("values, kept", [([HALF, -HALF, 3.0], 1), ([LARGEST_COEFFICIENT / 2] * 2, 1),
                                         ([2.0, -2.0], 0)])
def test_sums_within_the_range_are_kept(engine_model: Model, values: list[float], kept: int) -> None:
    m = engine_model
    ok(m.add_vars(1, ub=[1]))
    ok(m.add_constr([0] * len(values), values, "<", 1.0))
    assert snapshot(m) == (1, 1, kept)
    coefficient = C.c_double()
    ok(m.lib.GRBgetcoeff(m.handle, 0, 0, C.byref(coefficient)))
    assert coefficient.value == math.fsum(values)
    # Values beyond the range are refused on their own, even where they would cancel.
    assert m.add_constr([0, 0], [1e308, -1e308], "<", 1.0) == ERROR.INVALID_ARGUMENT


# Every finite value beyond the range, by the call that sets it: the refusal,
# its message, the model unchanged; at the limit itself, accepted.
def set_dbl(attr: str, index: int) -> Callable[[Model, float], int]:
    return lambda m, v: m.lib.GRBsetdblattrelement(m.handle, attr.encode(), index, v)


VALUES: dict[str, tuple[Callable[[Model, float], int], float, str]] = {
    "row coefficient": (lambda m, v: m.add_constr([1], [v], "<", 1.0), LARGEST_COEFFICIENT,
                        "Coefficient of variable 1 in constraint 1"),
    "column coefficient": (lambda m, v: m.lib.GRBaddvars(m.handle, 1, 1, ints(0), ints(0), doubles(v), None, None,
                                                          None, None, None),
                           -LARGEST_COEFFICIENT, "Coefficient of variable 2 in constraint 0"),
    "changed coefficient": (lambda m, v: m.lib.GRBchgcoeffs(m.handle, 1, ints(0), ints(1), doubles(v)),
                            LARGEST_COEFFICIENT, "Coefficient of variable 1 in constraint 0"),
    "quadratic term": (lambda m, v: m.lib.GRBaddqpterms(m.handle, 1, ints(1), ints(1), doubles(v)),
                       LARGEST_COEFFICIENT, "Quadratic objective term of variables 1 and 1"),
    "right-hand side": (lambda m, v: m.add_constr([0], [1.0], ">", v), -LARGEST_VALUE,
                        "Right-hand side of constraint 1"),
    "RHS attribute": (set_dbl("RHS", 0), LARGEST_VALUE, "Right-hand side of constraint 0"),
    "lower bound": (lambda m, v: m.add_vars(1, lb=[v], ub=[math.inf]), LARGEST_VALUE, "Lower bound of variable 2"),
    "upper bound": (lambda m, v: m.add_vars(1, lb=[-math.inf], ub=[v]), -LARGEST_VALUE, "Upper bound of variable 2"),
    "LB attribute": (set_dbl("LB", 1), LARGEST_VALUE, "Lower bound of variable 1"),
    "cost": (lambda m, v: m.add_vars(1, obj=[v]), -LARGEST_VALUE, "Objective coefficient of variable 2"),
    "Obj attribute": (set_dbl("Obj", 0), LARGEST_VALUE, "Objective coefficient of variable 0"),
}


@pytest.mark.parametrize("name", VALUES)
def test_values_beyond_the_range_are_refused(engine_model: Model, name: str) -> None:
    # The limit carries the sign each call is tried with.
    m = engine_model
    ok(m.add_vars(2, ub=[10, 10], obj=[1, 1]))
    ok(m.add_constr([0, 1], [1, 1], ">", 1))
    m.update()
    before = snapshot(m)
    call, limit, what = VALUES[name]
    beyond = math.nextafter(limit, math.copysign(math.inf, limit))
    assert call(m, beyond) == ERROR.INVALID_ARGUMENT
    assert message(m) == (f"{what} {beyond!r} is out of the range the HiGHS engine solves: its magnitude must be at "
                          f"most {abs(limit):g}")
    assert snapshot(m) == before
    assert m.optimize() == 2
    ok(call(m, limit))
    m.update()


def test_gurobi_infinities_are_not_refused(engine_model: Model) -> None:
    # Bounds from 1e20, right-hand sides and costs from 1e100 are infinite, as in Gurobi.
    m = engine_model
    ok(m.add_vars(2, lb=[-1e20, 0], ub=[1e25, 1e300], obj=[0, 1e100]))
    ok(m.add_constr([0, 1], [1, 1], "<", 1e100))
    ok(m.add_constr([0], [1], ">", -1e300))
    m.update()
    assert m.values("dbl", "LB") == [-math.inf, 0]
    assert m.values("dbl", "UB") == [math.inf, math.inf]
    assert m.values("dbl", "Obj") == [0, math.inf]
    assert m.values("dbl", "RHS") == [math.inf, -math.inf]


NEWMODEL_AT_A_PAGE_END = """
import ctypes as C, mmap, sys
from engine_driver import load, open_env
lib = load()
page = mmap.PAGESIZE
libc = C.CDLL(None)
libc.mmap.restype, libc.mmap.argtypes = C.c_void_p, [C.c_void_p, C.c_size_t, C.c_int, C.c_int, C.c_int, C.c_long]
libc.mprotect.argtypes = [C.c_void_p, C.c_size_t, C.c_int]
base = libc.mmap(None, 2 * page, mmap.PROT_READ | mmap.PROT_WRITE, mmap.MAP_PRIVATE | mmap.MAP_ANONYMOUS, -1, 0)
assert libc.mprotect(base + page, page, 0) == 0  # PROT_NONE
length = int(sys.argv[1])
name = base + page - length  # no terminating zero: the page after it cannot be read
C.memset(name, ord("n"), length)
with open_env(lib) as env:
    model = C.c_void_p()
    code = lib.GRBnewmodel(env.handle, C.byref(model), C.c_char_p(name), 0, None, None, None, None, None)
    print(code, model.value is None)
"""


@pytest.mark.parametrize("length", [256, 300, mmap.PAGESIZE])
def test_newmodel_reads_no_name_past_256_bytes(length: int) -> None:
    done = subprocess.run([sys.executable, "-c", NEWMODEL_AT_A_PAGE_END, str(length)], capture_output=True, text=True,
                          timeout=60, env=child_environment())
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["10003", "True"]


def test_newmodel_names_up_to_255_bytes(engine_model: Model) -> None:
    named = Model(engine_model.lib, engine_model.env, name="n" * 255)
    assert named.str_attr("ModelName") == "n" * 255
    named.free()
