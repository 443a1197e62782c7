"""The engine's attribute, change, deletion, file and infeasibility entry points
beside gurobipy, Gurobi's own package run as a black box: the same models and
the same calls must give the same codes and values."""

from __future__ import annotations

import ctypes as C
import dataclasses
import math
import os
from collections.abc import Callable
from pathlib import Path
from typing import Any

import pytest
from engine_driver import INF, Env, Model, SolverError, hard_knapsack, ok, read_model

gp = pytest.importorskip("gurobipy")

from solver_contract import ERROR
from test_engine_fidelity import CASES, Case, build_engine, build_grb, grb_env, grb_model, same  # noqa: E402, F401


def close(ours: list[float], theirs: list[float]) -> bool:
    return len(ours) == len(theirs) and all(same(a, b) for a, b in zip(ours, theirs))


# Duals and slacks: every row sense under both senses, with the row binding.
def dual_case(sense: int, row_sense: str) -> Case:
    # Costs that push x + y against the row: up when maximising a "<" row or
    # minimising a ">" row, and both ways for "=".
    pushes_up = (sense == -1) == (row_sense != ">")
    cost = [2.0, 1.0] if pushes_up else [-2.0, -1.0]
    if row_sense == "=":
        cost = [1.0, 2.0]
    return Case([(0, 3, "C", cost[0]), (0, 10, "C", cost[1])],
                [([0, 1], [1, 1], row_sense, 4), ([0], [1], "<", 9)], sense)


@pytest.mark.parametrize("sense", [1, -1])
@pytest.mark.parametrize("row_sense", ["<", ">", "="])
def test_duals_reduced_costs_and_slacks_have_gurobis_signs(grb_model: Any, engine_model: Model, sense: int,
                                                           row_sense: str) -> None:
    case = dual_case(sense, row_sense)
    xs = build_grb(grb_model, case)
    build_engine(engine_model, case)
    grb_model.optimize()
    engine_model.optimize()
    assert engine_model.int_attr("Status") == grb_model.Status == 2
    cs = grb_model.getConstrs()
    assert close(engine_model.values("dbl", "RC"), grb_model.getAttr("RC", xs))
    assert close(engine_model.values("dbl", "Pi"), grb_model.getAttr("Pi", cs))
    assert close(engine_model.values("dbl", "Slack", [1, 0]), grb_model.getAttr("Slack", cs[::-1]))
    assert close(engine_model.values("dbl", "X"), grb_model.getAttr("X", xs))


def test_a_mip_has_slacks_but_no_duals(grb_model: Any, engine_model: Model) -> None:
    case = CASES["MIP optimum"]
    build_grb(grb_model, case)
    build_engine(engine_model, case)
    grb_model.optimize()
    engine_model.optimize()
    assert close(engine_model.values("dbl", "Slack"), grb_model.getAttr("Slack", grb_model.getConstrs()))
    for name in ("Pi", "RC"):
        with pytest.raises(SolverError) as refused:
            engine_model.values("dbl", name)
        assert refused.value.code == ERROR.DATA_NOT_AVAILABLE
        with pytest.raises(gp.GurobiError) as theirs:
            grb_model.getAttr(name, grb_model.getConstrs() if name == "Pi" else grb_model.getVars())
        assert theirs.value.errno == ERROR.DATA_NOT_AVAILABLE


# Changes: the same calls on both, read before the update (the old model) and after it.
SMALL = Case([(0, 4, "C", 1), (0, 5, "I", 2), (1, 6, "C", -1)],
             [([0, 1], [1, 1], "<", 6), ([1, 2], [2, -1], ">", -3), ([0, 2], [1, 1], "=", 3)], -1)

VAR_ATTRS = [("dbl", "LB"), ("dbl", "UB"), ("dbl", "Obj"), ("char", "VType"), ("str", "VarName"),
             ("dbl", "Start")]
CONSTR_ATTRS = [("dbl", "RHS"), ("char", "Sense"), ("str", "ConstrName")]


def snapshot_grb(m: Any) -> dict[str, Any]:
    vs, cs = m.getVars(), m.getConstrs()
    out: dict[str, Any] = {a: m.getAttr(a) for a in ("NumVars", "NumConstrs", "NumNZs")}
    out |= {a: m.getAttr(a, vs) for _, a in VAR_ATTRS}
    out |= {a: m.getAttr(a, cs) for _, a in CONSTR_ATTRS}
    out["coeffs"] = [[m.getCoeff(c, v) for v in vs] for c in cs]
    return out


def snapshot_engine(m: Model) -> dict[str, Any]:
    out: dict[str, Any] = {a: m.int_attr(a) for a in ("NumVars", "NumConstrs", "NumNZs")}
    out |= {a: m.values(kind, a) for kind, a in VAR_ATTRS + CONSTR_ATTRS}
    coeff = C.c_double()
    out["coeffs"] = [[(ok(m.lib.GRBgetcoeff(m.handle, i, j, C.byref(coeff))), coeff.value)[1]
                      for j in range(out["NumVars"])] for i in range(out["NumConstrs"])]
    return out


def name_both(g: Any, e: Model) -> None:
    g.setAttr("VarName", g.getVars(), ["x", "y", "z"])
    g.setAttr("ConstrName", g.getConstrs(), ["a", "b", "c"])
    ok(e.set_values("str", "VarName", None, ["x", "y", "z"]))
    ok(e.set_values("str", "ConstrName", None, ["a", "b", "c"]))


Change = tuple[Callable[[Any], object], Callable[[Model], int]]
CHANGES: dict[str, Change] = {
    "bounds by list": (lambda g: g.setAttr("UB", [g.getVars()[2], g.getVars()[0]], [2.5, 3.0]),
                       lambda e: e.set_values("dbl", "UB", [2, 0], [2.5, 3.0])),
    "integer bounds rounded": (lambda g: g.setAttr("LB", [g.getVars()[1]], [1.3]),
                               lambda e: e.set_values("dbl", "LB", [1], [1.3])),
    "objective by array": (lambda g: g.setAttr("Obj", g.getVars(), [3.0, -1.0, 0.5]),
                           lambda e: e.set_values("dbl", "Obj", None, [3.0, -1.0, 0.5])),
    "types": (lambda g: g.setAttr("VType", g.getVars(), ["I", "C", "b"]),
              lambda e: e.set_values("char", "VType", None, ["I", "C", "b"])),
    "senses and right-hand sides": (
        lambda g: (g.setAttr("Sense", g.getConstrs()[:2], [">", "<"]), g.setAttr("RHS", g.getConstrs()[:1], [1.0])),
        lambda e: e.set_values("char", "Sense", [0, 1], [">", "<"]) or e.set_values("dbl", "RHS", [0], [1.0])),
    "names": (lambda g: (g.setAttr("VarName", g.getVars()[1:], ["q", "r s"]), g.setAttr("ConstrName", g.getConstrs()[:1], [""])),
              lambda e: e.set_values("str", "VarName", [1, 2], ["q", "r s"]) or e.set_values("str", "ConstrName", [0], [""])),
    "a MIP start": (lambda g: g.setAttr("Start", g.getVars()[:2], [1.0, 2.0]),
                    lambda e: e.set_values("dbl", "Start", [0, 1], [1.0, 2.0])),
    "coefficients": (lambda g: [g.chgCoeff(g.getConstrs()[i], g.getVars()[j], v) for i, j, v in [(0, 2, 4.0), (0, 0, 0.0), (2, 1, -2.5), (2, 1, 1.5)]],
                     lambda e: e.lib.GRBchgcoeffs(e.handle, 4, (C.c_int * 4)(0, 0, 2, 2), (C.c_int * 4)(2, 0, 1, 1),
                                                  (C.c_double * 4)(4.0, 0.0, -2.5, 1.5))),
    "deleted variables": (lambda g: g.remove([g.getVars()[0], g.getVars()[2], g.getVars()[0]]),
                          lambda e: e.lib.GRBdelvars(e.handle, 3, (C.c_int * 3)(0, 2, 0))),
    "deleted constraints": (lambda g: g.remove(g.getConstrs()[1]),
                            lambda e: e.lib.GRBdelconstrs(e.handle, 1, (C.c_int * 1)(1))),
    "changed, then deleted": (
        lambda g: (g.setAttr("UB", g.getVars()[1:2], [3.0]), g.chgCoeff(g.getConstrs()[2], g.getVars()[1], 7.0),
                   g.remove(g.getVars()[0]), g.remove(g.getConstrs()[0])),
        lambda e: e.set_values("dbl", "UB", [1], [3.0]) or e.lib.GRBchgcoeffs(e.handle, 1, (C.c_int * 1)(2), (C.c_int * 1)(1), (C.c_double * 1)(7.0))
        or e.lib.GRBdelvars(e.handle, 1, (C.c_int * 1)(0)) or e.lib.GRBdelconstrs(e.handle, 1, (C.c_int * 1)(0))),
}


@pytest.mark.parametrize("name", CHANGES)
def test_changes_wait_for_the_update_and_then_agree(grb_model: Any, engine_model: Model, name: str) -> None:
    build_grb(grb_model, SMALL)
    build_engine(engine_model, SMALL)
    grb_model.update()
    engine_model.update()
    name_both(grb_model, engine_model)
    grb_model.update()
    engine_model.update()
    grb_model.optimize()
    engine_model.optimize()
    grb_change, engine_change = CHANGES[name]
    before = snapshot_engine(engine_model)
    grb_change(grb_model)
    assert engine_change(engine_model) == 0
    # Until the update, reads show the engine_model as it was, and the solution stays.
    assert snapshot_engine(engine_model) == before
    assert engine_model.int_attr("Status") == 2
    grb_model.update()
    engine_model.update()
    assert snapshot_engine(engine_model) == snapshot_grb(grb_model)
    assert engine_model.int_attr("Status") == grb_model.Status
    grb_model.optimize()
    engine_model.optimize()
    assert engine_model.int_attr("Status") == grb_model.Status
    if grb_model.SolCount > 0:
        assert same(engine_model.dbl_attr("ObjVal"), grb_model.ObjVal)


@pytest.mark.parametrize("kind, name, value", [("str", "VarName", "w"), ("str", "ConstrName", "w"),
                                               ("dbl", "Start", 1.0), ("dbl", "Obj", 1.0)])
def test_which_changes_keep_the_solution(grb_model: Any, engine_model: Model, kind: str, name: str, value: Any) -> None:
    build_grb(grb_model, SMALL)
    build_engine(engine_model, SMALL)
    grb_model.optimize()
    engine_model.optimize()
    holder = grb_model.getConstrs() if name == "ConstrName" else grb_model.getVars()
    grb_model.setAttr(name, holder[:1], [value])
    ok(engine_model.set_values(kind, name, [0], [value]))
    grb_model.update()
    engine_model.update()
    assert engine_model.values(kind, name, [0]) == [value]
    assert (engine_model.int_attr("Status"), engine_model.int_attr("SolCount")) == (grb_model.Status, grb_model.SolCount)


def test_a_mip_start_reaches_the_solve(engine_model: Model) -> None:
    # A start that is optimal: HiGHS takes it as its first incumbent.
    case = CASES["MIP knapsack"]
    build_engine(engine_model, case)
    engine_model.optimize()
    best = engine_model.values("dbl", "X")
    ok(engine_model.set_values("dbl", "Start", None, best))
    ok(engine_model.env.set("SolutionLimit", 1))
    assert engine_model.optimize() in (2, 10)
    assert engine_model.values("dbl", "Start") == best
    assert same(engine_model.dbl_attr("ObjVal"), sum(c * x for (_, _, _, c), x in zip(case.vars, best)))


def test_a_mip_start_is_the_incumbent_of_a_solve_out_of_time(engine_model: Model) -> None:
    # TimeLimit 0 ends the solve before any search: the start, which is no optimum, is all it has.
    hard_knapsack(engine_model)
    start = [1.0 if j % 3 == 0 else 0.0 for j in range(40)]
    ok(engine_model.set_values("dbl", "Start", None, start))
    ok(engine_model.env.set("TimeLimit", 0.0))
    assert (engine_model.optimize(), engine_model.int_attr("SolCount")) == (9, 1)
    assert engine_model.values("dbl", "X") == start
    assert same(engine_model.dbl_attr("ObjVal"), sum(c * x for c, x in zip(engine_model.values("dbl", "Obj"), start)))


def test_a_starting_basis_reaches_the_lp_solve(lib: C.CDLL, env: Env) -> None:
    # From its optimum's basis (VBasis, CBasis) a copy of an LP is optimal without an iteration.
    case = dataclasses.replace(CASES["LP knapsack"], params={"Presolve": 0})
    first = Model(lib, env)
    build_engine(first, case)
    first.optimize()
    assert first.dbl_attr("IterCount") > 0
    vbasis, cbasis = first.values("int", "VBasis"), first.values("int", "CBasis")
    again = Model(lib, env)
    build_engine(again, case)
    again.update()
    ok(again.set_values("int", "VBasis", None, vbasis))
    ok(again.set_values("int", "CBasis", None, cbasis))
    assert (again.optimize(), again.dbl_attr("IterCount")) == (2, 0)
    assert same(again.dbl_attr("ObjVal"), first.dbl_attr("ObjVal"))
    first.free()
    again.free()


# Infeasible subsystems: models whose subsystem is unique.
IIS_CASES = {
    "two rows": Case([(0, 2, "C", 1)], [([0], [1], "<", 1.5), ([0], [1], ">", 1.7), ([0], [1], ">", 0)]),
    "a row and a bound": Case([(0, 2, "C", 1), (0, 5, "C", 1)], [([0, 1], [1, 1], ">", 9), ([1], [1], "<", 4)]),
    "lb > ub": Case([(3, 2, "C", 1), (0, 1, "C", 1)]),
    "MIP": Case([(0, 2, "C", 1), (0, 1, "I", 1)], [([0, 1], [1, 1], ">", 3.5), ([0, 1], [1, -1], "=", 0.5)]),
    "x >= inf": Case([(0, 2, "C", 1)], [([0], [1], "<", 1), ([0], [1], ">", INF)]),
}


@pytest.mark.parametrize("name", IIS_CASES)
def test_infeasible_subsystem_agrees(grb_model: Any, engine_model: Model, name: str) -> None:
    case = IIS_CASES[name]
    xs = build_grb(grb_model, case)
    build_engine(engine_model, case)
    grb_model.optimize()
    grb_model.computeIIS()
    ok(engine_model.code("GRBcomputeIIS"))
    assert engine_model.values("int", "IISConstr") == grb_model.getAttr("IISConstr", grb_model.getConstrs())
    assert engine_model.values("int", "IISLB") == grb_model.getAttr("IISLB", xs)
    assert engine_model.values("int", "IISUB") == grb_model.getAttr("IISUB", xs)
    # Gone with the next change, as in Gurobi.
    ok(engine_model.set_values("dbl", "Obj", [0], [5.0]))
    engine_model.update()
    with pytest.raises(SolverError) as refused:
        engine_model.values("int", "IISLB")
    assert refused.value.code == ERROR.DATA_NOT_AVAILABLE


def test_infeasible_subsystem_of_a_feasible_model_is_refused(grb_model: Any, engine_model: Model) -> None:
    build_grb(grb_model, SMALL)
    build_engine(engine_model, SMALL)
    with pytest.raises(gp.GurobiError) as theirs:
        grb_model.computeIIS()
    assert engine_model.code("GRBcomputeIIS") == theirs.value.errno == ERROR.IIS_FEASIBLE
    with pytest.raises(SolverError):
        engine_model.values("int", "IISConstr")


# Files, both ways.
FILE_CASES = ["LP optimum", "MIP optimum", "semi, infinite ub", "semi-integer", "integer rounding",
              "infinite constant", "MIP knapsack", "LP knapsack", "only a constant", "binary bounds"]


@pytest.mark.parametrize("ext", ["lp", "mps"])
@pytest.mark.parametrize("name", FILE_CASES)
def test_files_the_engine_writes_gurobi_reads(grb_env: Any, engine_model: Model, tmp_path: Path, ext: str,
                                               name: str) -> None:
    case = CASES[name]
    if name == "binary bounds" and ext == "mps":
        pytest.skip("Gurobi reads a binary column of an MPS file as [0, 1], whatever bounds follow its BV line")
    build_engine(engine_model, case)
    ok(engine_model.set_values("str", "VarName", None, [f"v {j}" for j in range(len(case.vars))]))
    ok(engine_model.lib.GRBsetdblattr(engine_model.handle, b"ObjCon", case.constant or 1.5))
    path = tmp_path / f"m.{ext}"
    ok(engine_model.code("GRBwrite", str(path).encode()))
    assert sorted(os.listdir(tmp_path)) == [path.name]
    theirs = gp.read(str(path), env=grb_env)
    theirs.optimize()
    engine_model.optimize()
    assert theirs.NumVars == engine_model.int_attr("NumVars")
    assert theirs.getAttr("VType", theirs.getVars()) == engine_model.values("char", "VType")
    assert theirs.Status == engine_model.int_attr("Status")
    if theirs.SolCount:
        assert same(theirs.ObjVal, engine_model.dbl_attr("ObjVal"))


@pytest.mark.parametrize("ext", ["lp", "mps", "lp.gz", "mps.gz"])
@pytest.mark.parametrize("name", FILE_CASES + ["ranged row"])
def test_files_gurobi_writes_the_engine_reads(grb_env: Any, grb_model: Any, lib: C.CDLL, env: Env,
                                              tmp_path: Path, ext: str, name: str) -> None:
    grb_model.ModelName = "from gurobi"
    if name == "ranged row":
        x = grb_model.addVar(ub=5, obj=1, name="x")
        grb_model.addRange(2 * x, 1, 3, "r")
        grb_model.ModelSense = -1
    else:
        build_grb(grb_model, CASES[name])
    grb_model.ObjCon = 2.5
    path = str(tmp_path / f"m.{ext}")
    grb_model.write(path)
    # The engine reads what Gurobi reads from the same file.
    try:
        m = read_model(lib, env, path)
    except SolverError as error:
        if ext.endswith(".gz") and error.code == ERROR.NOT_SUPPORTED:
            pytest.skip("the engine was built without zlib's headers, so it refuses compressed files")
        raise
    theirs = gp.read(path, env=grb_env)
    try:
        theirs.Params.OutputFlag = 0
        theirs.optimize()
        m.optimize()
        assert m.int_attr("NumVars") == theirs.NumVars
        assert m.str_attr("ModelName") == theirs.ModelName
        assert m.values("str", "VarName") == theirs.getAttr("VarName", theirs.getVars())
        assert m.values("char", "VType") == theirs.getAttr("VType", theirs.getVars())
        assert m.int_attr("Status") == theirs.Status
        if theirs.SolCount:
            assert same(m.dbl_attr("ObjVal"), theirs.ObjVal)
    finally:
        m.free()
        theirs.dispose()


@pytest.mark.parametrize("model_name", ["small", ""])
def test_solution_and_start_files_are_gurobis_text(grb_model: Any, engine_model: Model, tmp_path: Path,
                                                   model_name: str) -> None:
    build_grb(grb_model, SMALL)
    build_engine(engine_model, SMALL)
    grb_model.update()
    engine_model.update()
    name_both(grb_model, engine_model)
    ok(engine_model.lib.GRBsetstrattr(engine_model.handle, b"ModelName", model_name.encode()))
    grb_model.ModelName = model_name
    for ext in ("sol", "mst"):
        with pytest.raises(gp.GurobiError) as refused:
            grb_model.write(str(tmp_path / f"g.{ext}"))
        code = engine_model.code("GRBwrite", str(tmp_path / f"e.{ext}").encode())
        assert code == refused.value.errno == ERROR.DATA_NOT_AVAILABLE
    grb_model.optimize()
    engine_model.optimize()
    x = dict(zip("xyz", engine_model.values("dbl", "X")))
    for ext in ("sol", "mst"):
        grb_model.write(str(tmp_path / f"g.{ext}"))
        ok(engine_model.code("GRBwrite", str(tmp_path / f"e.{ext}").encode()))
        ours = (tmp_path / f"e.{ext}").read_text().splitlines()
        theirs = (tmp_path / f"g.{ext}").read_text().splitlines()
        # The same lines, comments and names; values from our own solution (the optimum may differ).
        comments = [line for line in theirs if line.startswith("#")]
        assert ours[: len(comments)] == comments
        rows = [line.split() for line in ours[len(comments):]]
        assert [r[0] for r in rows] == [line.split()[0] for line in theirs[len(comments):]]
        assert all(float(value) == x[name] for name, value in rows)


FILE_ERRORS = {
    "unwritable directory": ("/nonexistent/dir/m.lp", ERROR.FILE_WRITE),
    "unknown extension": ("m.xyz", ERROR.FILE_WRITE),
    "no extension": ("m", ERROR.FILE_WRITE),
    "compressed": ("m.lp.gz", ERROR.NOT_SUPPORTED),
}


@pytest.mark.parametrize("name", FILE_ERRORS)
def test_a_refused_write_leaves_nothing(grb_model: Any, engine_model: Model, tmp_path: Path, name: str) -> None:
    target, code = FILE_ERRORS[name]
    path = target if target.startswith("/") else str(tmp_path / target)
    ok(engine_model.add_vars(1))
    assert engine_model.code("GRBwrite", path.encode()) == code
    assert os.listdir(tmp_path) == []
    if code == ERROR.FILE_WRITE:  # Gurobi's code for the same
        grb_model.addVar()
        with pytest.raises(gp.GurobiError) as theirs:
            grb_model.write(path)
        assert theirs.value.errno == code


def test_a_failed_rename_leaves_the_old_file(engine_model: Model, tmp_path: Path) -> None:
    ok(engine_model.add_vars(1))
    target = tmp_path / "m.lp"
    target.mkdir()  # a directory where the file should go: rename fails
    assert engine_model.code("GRBwrite", str(target).encode()) == ERROR.FILE_WRITE
    assert os.listdir(tmp_path) == ["m.lp"] and target.is_dir()


@pytest.mark.parametrize("path, code", [("/nonexistent/m.mps", ERROR.FILE_READ), ("{tmp}/m.txt", ERROR.FILE_READ),
                                        ("{tmp}/bad.mps", ERROR.FILE_READ), ("{tmp}/m.mps.bz2", ERROR.NOT_SUPPORTED)])
def test_unreadable_files_are_refused(lib: C.CDLL, env: Env, tmp_path: Path, path: str, code: int) -> None:
    (tmp_path / "bad.mps").write_text("ROWS\n garbage garbage garbage\nCOLUMNS\n x\n")
    handle = C.c_void_p(1234)
    assert lib.GRBreadmodel(env.handle, path.format(tmp=tmp_path).encode(), C.byref(handle)) == code
    assert handle.value is None


# Refused calls: Gurobi's code, and the model as it was.
def _one(ctype: Any, *values: Any) -> Any:
    return (ctype * len(values))(*values)


REFUSALS: dict[str, tuple[Callable[[C.CDLL, Any], int], int]] = {
    "unknown attribute": (lambda lib, h: lib.GRBgetdblattrarray(h, b"NoSuch", 0, 1, _one(C.c_double, 0)),
                          ERROR.UNKNOWN_ATTRIBUTE),
    "model attribute by element": (lambda lib, h: lib.GRBgetdblattrelement(h, b"ObjVal", 0, C.byref(C.c_double())),
                                   ERROR.INVALID_ARGUMENT),
    "wrong type": (lambda lib, h: lib.GRBgetintattrarray(h, b"LB", 0, 1, _one(C.c_int, 0)), ERROR.INVALID_ARGUMENT),
    "read-only": (lambda lib, h: lib.GRBsetdblattrlist(h, b"X", 1, _one(C.c_int, 0), _one(C.c_double, 1)),
                  ERROR.INVALID_ARGUMENT),
    "read-only int": (lambda lib, h: lib.GRBsetintattrelement(h, b"IISConstr", 0, 1), ERROR.INVALID_ARGUMENT),
    "NaN bound in a list": (lambda lib, h: lib.GRBsetdblattrlist(h, b"UB", 2, _one(C.c_int, 0, 1),
                                                                 _one(C.c_double, 7.0, math.nan)),
                            ERROR.INVALID_ARGUMENT),
    "NaN right-hand side": (lambda lib, h: lib.GRBsetdblattrelement(h, b"RHS", 0, math.nan), ERROR.INVALID_ARGUMENT),
    "NaN start": (lambda lib, h: lib.GRBsetdblattrarray(h, b"Start", 0, 2, _one(C.c_double, 1.0, math.nan)),
                  ERROR.INVALID_ARGUMENT),
    "bad type letter": (lambda lib, h: lib.GRBsetcharattrarray(h, b"VType", 0, 2, C.create_string_buffer(b"IQ", 2)),
                        ERROR.INVALID_ARGUMENT),
    "bad sense": (lambda lib, h: lib.GRBsetcharattrelement(h, b"Sense", 0, b"L"), ERROR.INVALID_ARGUMENT),
    "name too long": (lambda lib, h: lib.GRBsetstrattrlist(h, b"VarName", 2, _one(C.c_int, 0, 1),
                                                           _one(C.c_char_p, b"ok", b"x" * 256)),
                      ERROR.INVALID_ARGUMENT),
    "index out of range": (lambda lib, h: lib.GRBsetdblattrlist(h, b"LB", 2, _one(C.c_int, 0, 2),
                                                                _one(C.c_double, 1.0, 1.0)), ERROR.INDEX_OUT_OF_RANGE),
    "negative index": (lambda lib, h: lib.GRBgetcharattrlist(h, b"VType", 1, _one(C.c_int, -1),
                                                             C.create_string_buffer(1)), ERROR.INDEX_OUT_OF_RANGE),
    "range past the end": (lambda lib, h: lib.GRBgetstrattrarray(h, b"VarName", 1, 2, _one(C.c_char_p, None, None)),
                           ERROR.INDEX_OUT_OF_RANGE),
    "negative length": (lambda lib, h: lib.GRBgetdblattrarray(h, b"LB", 0, -1, _one(C.c_double, 0)),
                        ERROR.INVALID_ARGUMENT),
    "null index list": (lambda lib, h: lib.GRBgetdblattrlist(h, b"LB", 1, None, _one(C.c_double, 0)),
                        ERROR.NULL_ARGUMENT),
    "null values": (lambda lib, h: lib.GRBgetdblattrarray(h, b"LB", 0, 1, None), ERROR.NULL_ARGUMENT),
    "null attribute name": (lambda lib, h: lib.GRBgetdblattrarray(h, None, 0, 1, _one(C.c_double, 0)),
                            ERROR.NULL_ARGUMENT),
    "coefficient NaN": (lambda lib, h: lib.GRBchgcoeffs(h, 2, _one(C.c_int, 0, 0), _one(C.c_int, 0, 1),
                                                        _one(C.c_double, 5.0, math.nan)), ERROR.INVALID_ARGUMENT),
    "coefficient infinite": (lambda lib, h: lib.GRBchgcoeffs(h, 1, _one(C.c_int, 0), _one(C.c_int, 1),
                                                             _one(C.c_double, INF)), ERROR.INVALID_ARGUMENT),
    "coefficient row out of range": (lambda lib, h: lib.GRBchgcoeffs(h, 1, _one(C.c_int, 1), _one(C.c_int, 0),
                                                                     _one(C.c_double, 1.0)), ERROR.INDEX_OUT_OF_RANGE),
    "coefficient count negative": (lambda lib, h: lib.GRBchgcoeffs(h, -1, None, None, None), ERROR.INVALID_ARGUMENT),
    "getcoeff out of range": (lambda lib, h: lib.GRBgetcoeff(h, 0, 2, C.byref(C.c_double())), ERROR.INDEX_OUT_OF_RANGE),
    "getcoeff null": (lambda lib, h: lib.GRBgetcoeff(h, 0, 0, None), ERROR.NULL_ARGUMENT),
    "delete a column out of range": (lambda lib, h: lib.GRBdelvars(h, 2, _one(C.c_int, 0, 5)),
                                     ERROR.INDEX_OUT_OF_RANGE),
    "delete a row out of range": (lambda lib, h: lib.GRBdelconstrs(h, 1, _one(C.c_int, -1)), ERROR.INDEX_OUT_OF_RANGE),
    "delete with a null list": (lambda lib, h: lib.GRBdelvars(h, 1, None), ERROR.NULL_ARGUMENT),
    "info of an unknown attribute": (lambda lib, h: lib.GRBgetattrinfo(h, b"NoSuch", None, None, None),
                                     ERROR.UNKNOWN_ATTRIBUTE),
    "write to no file": (lambda lib, h: lib.GRBwrite(h, None), ERROR.NULL_ARGUMENT),
}


@pytest.mark.parametrize("name", REFUSALS)
def test_refused_calls_change_nothing(lib: C.CDLL, engine_model: Model, name: str) -> None:
    ok(engine_model.add_vars(2, ub=[4.0, 5.0], obj=[1.0, 1.0], names=["a", "b"]))
    ok(engine_model.add_constr([0, 1], [1.0, 1.0], "<", 6.0, name="r"))
    engine_model.update()
    before = snapshot_engine(engine_model)
    call, code = REFUSALS[name]
    assert call(lib, engine_model.handle) == code
    engine_model.update()
    assert snapshot_engine(engine_model) == before


def test_attribute_info_and_names_match_gurobis(grb_model: Any, engine_model: Model) -> None:
    build_grb(grb_model, SMALL)
    build_engine(engine_model, SMALL)
    grb_model.optimize()
    engine_model.optimize()
    x, c = grb_model.getVars()[0], grb_model.getConstrs()[0]
    kinds = {str: 3, float: 2, int: 1}
    for name, holder in [("Status", grb_model), ("ObjVal", grb_model), ("ModelName", grb_model),
                         ("BarIterCount", grb_model), ("X", x), ("VType", x), ("VarName", x), ("Start", x),
                         ("LB", x), ("Sense", c), ("ConstrName", c), ("RHS", c), ("Slack", c)]:
        datatype, attrtype, settable = C.c_int(), C.c_int(), C.c_int()
        # Matched without regard to case, as Gurobi matches.
        ok(engine_model.lib.GRBgetattrinfo(engine_model.handle, name.upper().encode(), C.byref(datatype), C.byref(attrtype),
                                    C.byref(settable)))
        value = holder.getAttr(name.lower())
        expected_type = 0 if name in ("VType", "Sense") else kinds[type(value)]
        expected_scope = 0 if holder is grb_model else 1 if holder is x else 2
        assert (datatype.value, attrtype.value) == (expected_type, expected_scope), name
        # Settable exactly when Gurobi lets it be set.
        try:
            holder.setAttr(name, value)
            grb_settable = 1
        except (gp.GurobiError, AttributeError):
            grb_settable = 0
        assert settable.value == grb_settable, name
    assert engine_model.values("str", "VarName") == grb_model.getAttr("VarName", grb_model.getVars())
    assert engine_model.values("str", "ConstrName", [2, 0]) == grb_model.getAttr("ConstrName", grb_model.getConstrs()[::-2])


def test_deleting_everything_and_building_again(grb_model: Any, engine_model: Model) -> None:
    build_grb(grb_model, SMALL)
    build_engine(engine_model, SMALL)
    grb_model.update()
    engine_model.update()
    grb_model.remove(grb_model.getVars() + grb_model.getConstrs())
    ok(engine_model.lib.GRBdelvars(engine_model.handle, 3, _one(C.c_int, 0, 1, 2)))
    ok(engine_model.lib.GRBdelconstrs(engine_model.handle, 3, _one(C.c_int, 2, 1, 0)))
    grb_model.update()
    engine_model.update()
    assert snapshot_engine(engine_model) == snapshot_grb(grb_model)
    # The emptied engine_model takes new columns and rows, named by their new indices.
    build_grb(grb_model, SMALL)
    build_engine(engine_model, SMALL)
    grb_model.optimize()
    engine_model.optimize()
    assert snapshot_engine(engine_model) == snapshot_grb(grb_model)
    assert same(engine_model.dbl_attr("ObjVal"), grb_model.ObjVal)
