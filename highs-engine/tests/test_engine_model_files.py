"""Model files keep what they hold, or are refused: quadratic objectives and
lazy rows read from files Gurobi wrote (through gurobipy, run as a black box)
and written back in a form it reads; sections the engine cannot carry are
refused with the reason, never dropped."""

from __future__ import annotations

import ctypes as C
import gzip
import subprocess
import sys
from pathlib import Path
from typing import Any

import pytest
from engine_driver import Env, Model, child_environment, ok, read_model
from solver_contract import ERROR

try:
    import gurobipy as gp
except ImportError:  # the tests that compare with Gurobi skip
    gp = None


@pytest.fixture(scope="module")
def grb_env() -> Any:
    if gp is None:
        pytest.skip("gurobipy is not installed")
    env = gp.Env(params={"OutputFlag": 0})
    yield env
    env.dispose()


def error_message(lib: C.CDLL, env: Env) -> str:
    return lib.GRBgeterrormsg(env.handle).decode()


def read_code(lib: C.CDLL, env: Env, path: Path) -> int:
    handle = C.c_void_p()
    code = lib.GRBreadmodel(env.handle, str(path).encode(), C.byref(handle))
    if code == 0:
        lib.GRBfreemodel(handle)
    return code


def convex_qp(env: Any, maximise: bool = False) -> Any:
    """A QP whose optimum lies inside the rows, with every kind of term (and a constant)."""
    m = gp.Model("qp", env=env)
    x = m.addVar(lb=-1, ub=2, name="x")
    y = m.addVar(name="y")
    z = m.addVar(lb=-3, ub=3, name="z")
    sign = -1 if maximise else 1
    m.setObjective(sign * (x * x + 0.5 * y * y + x * y + 0.3 * z * z - 3 * x + z + 0.25),
                   gp.GRB.MAXIMIZE if maximise else gp.GRB.MINIMIZE)
    m.addConstr(x + y + z >= 1, "c0")
    m.addConstr(x - y <= 0.5, "c1")
    m.addConstr(-4 <= y + z, "c2")
    m.update()
    return m


@pytest.mark.parametrize("name", ["qp.mps", "qp.lp", "qp.mps.gz", "qp.lp.gz"])
@pytest.mark.parametrize("maximise", [False, True], ids=["min", "max"])
def test_a_quadratic_objective_gurobi_wrote_reads_to_gurobis_optimum(lib: C.CDLL, env: Env, grb_env: Any,
                                                                     tmp_path: Path, name: str,
                                                                     maximise: bool) -> None:
    theirs = convex_qp(grb_env, maximise)
    theirs.write(str(tmp_path / name))
    theirs.optimize()
    ours = read_model(lib, env, str(tmp_path / name))
    try:
        assert ours.int_attr("NumQNZs") == theirs.NumQNZs == 4
        assert ours.optimize() == 2
        assert ours.dbl_attr("ObjVal") == pytest.approx(theirs.ObjVal, abs=1e-6)
        # HiGHS's LP reader numbers the columns as they appear: compared by name.
        x = dict(zip(ours.values("str", "VarName"), ours.values("dbl", "X")))
        assert x == pytest.approx({v.VarName: v.X for v in theirs.getVars()}, abs=1e-5)
    finally:
        ours.free()


def lazy_rows(env: Any, levels: list[int]) -> Any:
    """Rows r<k>: x - y <= k, row k at the given Lazy level, and a bound-tight optimum."""
    m = gp.Model("lazy", env=env)
    x = m.addVar(ub=4, name="x", obj=-1.0)
    y = m.addVar(ub=4, name="y", obj=1.0)
    for k, level in enumerate(levels):
        m.addConstr(x - y <= k, f"r{k}").Lazy = level
    m.update()
    return m


@pytest.mark.parametrize("ext", ["mps", "lp"])
@pytest.mark.parametrize("levels", [[0, 1], [1, 0, 2, 3], [3, 3, 0], [1]], ids=str)
def test_lazy_rows_gurobi_wrote_read_as_rows_with_their_level(lib: C.CDLL, env: Env, grb_env: Any, tmp_path: Path,
                                                              ext: str, levels: list[int]) -> None:
    theirs = lazy_rows(grb_env, levels)
    path = tmp_path / f"lazy.{ext}"
    theirs.write(str(path))
    again = gp.read(str(path), env=grb_env)  # Gurobi puts the lazy rows last
    again.optimize()
    ours = read_model(lib, env, str(path))
    try:
        assert ours.int_attr("NumConstrs") == len(levels)
        constrs = again.getConstrs()
        assert ours.values("str", "ConstrName") == [c.ConstrName for c in constrs]
        assert ours.values("int", "Lazy") == [c.Lazy for c in constrs]
        # Every row holds, the lazy ones too.
        assert ours.optimize() == 2
        assert ours.dbl_attr("ObjVal") == pytest.approx(again.ObjVal)
    finally:
        ours.free()


def build_ours(lib: C.CDLL, env: Env) -> Model:
    """A QP with named columns, lazy rows of two levels and a constant."""
    m = Model(lib, env, "ours")
    ok(m.add_vars(3, lb=[-1.0, 0.0, -3.0], ub=[2.0, float("inf"), 3.0], obj=[-3.0, 0.0, 1.0],
                  names=["x", "y", "z"]))
    ok(m.add_constr([0, 1, 2], [1.0, 1.0, 1.0], ">", 1.0, "c0"))
    ok(m.add_constr([0, 1], [1.0, -1.0], "<", 0.5, "c1"))
    ok(m.add_constr([1, 2], [1.0, 1.0], ">", -4.0, "c2"))
    ok(m.add_constr([0, 2], [1.0, 1.0], "<", 4.0, "c3"))
    ok(m.lib.GRBsetdblattr(m.handle, b"ObjCon", 0.25))
    rows, cols, vals = [0, 1, 0, 2], [0, 1, 1, 2], [1.0, 0.5, 1.0, 0.3]
    ok(m.lib.GRBaddqpterms(m.handle, 4, (C.c_int * 4)(*rows), (C.c_int * 4)(*cols), (C.c_double * 4)(*vals)))
    ok(m.set_values("int", "Lazy", [1, 3], [2, 1]))
    m.update()
    return m


@pytest.mark.parametrize("ext", ["mps", "lp"])
def test_a_round_trip_keeps_the_model(lib: C.CDLL, env: Env, grb_env: Any, tmp_path: Path, ext: str) -> None:
    ours = build_ours(lib, env)
    path = tmp_path / f"ours.{ext}"
    ok(lib.GRBwrite(ours.handle, str(path).encode()))
    assert ours.optimize() == 2
    again = read_model(lib, env, str(path))
    theirs = gp.read(str(path), env=grb_env)
    try:
        # Lazy rows come last, as Gurobi writes them; both readers agree on the rest.
        assert again.values("str", "ConstrName") == ["c0", "c2", "c3", "c1"]
        assert again.values("int", "Lazy") == [c.Lazy for c in theirs.getConstrs()] == [0, 0, 1, 2]
        assert again.values("str", "VarName") == ["x", "y", "z"]
        assert again.int_attr("NumQNZs") == theirs.NumQNZs == 4
        assert again.dbl_attr("ObjCon") == pytest.approx(0.25)
        assert again.optimize() == 2
        theirs.optimize()
        assert again.dbl_attr("ObjVal") == pytest.approx(ours.dbl_attr("ObjVal"), abs=1e-7)
        assert theirs.ObjVal == pytest.approx(ours.dbl_attr("ObjVal"), abs=1e-6)
    finally:
        ours.free()
        again.free()


def with_extra(env: Any, extra: str) -> Any:
    m = gp.Model("extra", env=env)
    x = m.addVar(ub=4, name="x")
    y = m.addVar(ub=4, name="y")
    b = m.addVar(vtype="B", name="b")
    m.setObjective(x + 2 * y + b, gp.GRB.MAXIMIZE)
    m.addConstr(x + y <= 5, "c0")
    if extra == "SOS constraints":
        m.addSOS(gp.GRB.SOS_TYPE1, [x, y], [1, 2])
    elif extra == "indicator constraints":
        m.addGenConstrIndicator(b, True, x + y <= 3, name="ind")
    elif extra == "general constraints":
        m.addGenConstrMax(m.addVar(name="r"), [x, y], name="gmax")
    elif extra == "piecewise-linear objectives":
        m.setPWLObj(x, [0, 2, 4], [0, 1, 5])
    elif extra == "quadratic constraints":
        m.addQConstr(x * x + y * y <= 4, "q0")
    elif extra == "user cuts":
        m.addConstr(x - y <= 1, "cut").Lazy = -1
    elif extra == "multiple objectives":
        m.setObjectiveN(x + y, 1, name="o2")
    m.update()
    return m


EXTRAS = ["SOS constraints", "indicator constraints", "general constraints", "piecewise-linear objectives",
          "quadratic constraints", "user cuts", "multiple objectives"]


@pytest.mark.parametrize("ext", ["mps", "lp"])
@pytest.mark.parametrize("extra", EXTRAS)
def test_a_section_the_engine_cannot_carry_is_refused_with_the_reason(lib: C.CDLL, env: Env, grb_env: Any,
                                                                      tmp_path: Path, ext: str, extra: str) -> None:
    path = tmp_path / f"extra.{ext}"
    with_extra(grb_env, extra).write(str(path))
    assert read_code(lib, env, path) == ERROR.NOT_SUPPORTED
    assert extra in error_message(lib, env)


def test_a_file_neither_reader_makes_sense_of_is_10012(lib: C.CDLL, env: Env, tmp_path: Path) -> None:
    path = tmp_path / "bad.mps"
    path.write_text("NAME bad\nROWS\n N OBJ\n L c0\nCOLUMNS\n    x c9 1\nENDATA\n")
    assert read_code(lib, env, path) == ERROR.FILE_READ
    # A lazy section in a file HiGHS cannot read either way is no reason to accept it.
    path.write_text("NAME bad\nROWS\n N OBJ\nLAZYCONS\n L c0\nCOLUMNS\n    x c9 1\nENDATA\n")
    assert read_code(lib, env, path) == ERROR.FILE_READ


def test_semi_integer_columns_are_told_from_semi_continuous_ones(lib: C.CDLL, env: Env, grb_env: Any,
                                                                tmp_path: Path) -> None:
    m = gp.Model("semi", env=grb_env)
    m.addVar(lb=1, ub=5, vtype="N", name="n", obj=1)
    m.addVar(lb=1, ub=5, vtype="S", name="s", obj=1)
    m.update()
    m.write(str(tmp_path / "semi.mps"))
    with gzip.open(tmp_path / "semi.mps.gz", "wb") as out:
        out.write((tmp_path / "semi.mps").read_bytes())
    for name in ("semi.mps", "semi.mps.gz"):
        ours = read_model(lib, env, str(tmp_path / name))
        try:
            assert ours.values("char", "VType") == ["N", "S"]
        finally:
            ours.free()


QP_WITH_OUTPUT = """
import sys
sys.path.insert(0, {here!r})
import ctypes as C
from engine_driver import load, open_env, Model, ok
lib = load()
with open_env(lib) as env:
    m = Model(lib, env)
    ok(m.add_vars(2, ub=[1.0, 1.0], obj=[-1.0, -1.0]))
    ok(lib.GRBaddqpterms(m.handle, 1, (C.c_int * 1)(0), (C.c_int * 1)(0), (C.c_double * 1)(1.0)))
    m.env.set("OutputFlag", 1)
    for _ in range(2):
        assert m.optimize() == 2
"""


def test_a_qp_solve_logs_nothing_about_an_empty_hessian() -> None:
    script = QP_WITH_OUTPUT.format(here=str(Path(__file__).parent))
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=child_environment(),
                          timeout=120)
    assert done.returncode == 0, done.stderr
    assert "HiGHS" in done.stdout  # the log is on
    assert "Hessian nonzeros" in done.stdout and "no nonzeros" not in done.stdout


def basis_lp(env: Any) -> Any:
    """A nondegenerate LP: one column at its upper bound, a basic free column, a row not basic."""
    m = gp.Model("basis", env=env)
    x = m.addVar(ub=4, name="x", obj=-1)
    y = m.addVar(ub=4, name="y", obj=-1)
    z = m.addVar(lb=-2, ub=3, name="z", obj=1)
    w = m.addVar(lb=-gp.GRB.INFINITY, name="w", obj=0.5)
    m.addConstr(x + 2 * y <= 5, "c0")
    m.addConstr(x - y >= -10, "c1")
    m.addConstr(z + w == 1, "c2")
    m.update()
    return m


def basis_lines(path: Path) -> list[list[str]]:
    return [line.split() for line in path.read_text().splitlines()]


def test_a_basis_file_is_gurobis_both_ways(lib: C.CDLL, env: Env, grb_env: Any, tmp_path: Path) -> None:
    theirs = basis_lp(grb_env)
    theirs.write(str(tmp_path / "basis.mps"))
    theirs.optimize()
    theirs.write(str(tmp_path / "theirs.bas"))
    ours = read_model(lib, env, str(tmp_path / "basis.mps"))
    try:
        assert ours.optimize() == 2
        assert ours.values("int", "VBasis") == [v.VBasis for v in theirs.getVars()]
        assert ours.values("int", "CBasis") == [c.CBasis for c in theirs.getConstrs()]
        ok(lib.GRBwrite(ours.handle, str(tmp_path / "ours.bas").encode()))
        assert basis_lines(tmp_path / "ours.bas") == basis_lines(tmp_path / "theirs.bas")
        # Gurobi's file, read before a solve, is the start: the solve begins at the optimum.
        again = read_model(lib, env, str(tmp_path / "basis.mps"))
        try:
            ok(lib.GRBread(again.handle, str(tmp_path / "theirs.bas").encode()))
            again.update()
            assert again.values("int", "VBasis") == ours.values("int", "VBasis")
            assert again.optimize() == 2
            assert again.dbl_attr("IterCount") == 0
            assert again.dbl_attr("ObjVal") == pytest.approx(theirs.ObjVal)
        finally:
            again.free()
    finally:
        ours.free()


@pytest.mark.parametrize("text, code", [
    ("NAME basis\n XL zz c0\nENDATA\n", ERROR.FILE_READ),  # a column the model lacks, as Gurobi answers
    ("NAME basis\n XL x nowhere\nENDATA\n", ERROR.FILE_READ),
    ("garbage\n", 0),  # read, changing nothing, as Gurobi does
    (None, ERROR.INVALID_ARGUMENT),  # no such file
])
def test_a_basis_file_that_does_not_fit_gets_gurobis_code(lib: C.CDLL, env: Env, grb_env: Any, tmp_path: Path,
                                                          text: str | None, code: int) -> None:
    basis_lp(grb_env).write(str(tmp_path / "basis.mps"))
    path = tmp_path / "start.bas"
    if text is not None:
        path.write_text(text)
    ours = read_model(lib, env, str(tmp_path / "basis.mps"))
    try:
        assert lib.GRBread(ours.handle, str(path).encode()) == code
        # A refused file leaves no starting basis; any basis HiGHS is given still solves.
        ours.update()
        assert ours.lib.GRBgetintattrelement(ours.handle, b"VBasis", 0, C.byref(C.c_int())) == (
            0 if code == 0 else ERROR.DATA_NOT_AVAILABLE)
        assert ours.optimize() == 2
    finally:
        ours.free()


def test_no_basis_no_basis_file(engine_model: Model, tmp_path: Path) -> None:
    m = engine_model
    ok(m.add_vars(1, ub=[3.0], obj=[-1.0], vtype="I"))
    path = str(tmp_path / "m.bas").encode()
    assert m.lib.GRBwrite(m.handle, path) == ERROR.FILE_WRITE  # not solved: Gurobi's code
    assert m.optimize() == 2
    assert m.lib.GRBwrite(m.handle, path) == ERROR.FILE_WRITE  # a MIP has no basis
