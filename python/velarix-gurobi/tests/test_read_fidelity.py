"""The new reads, the IIS and model files, on the engine (and on Gurobi where
a license starts) beside gurobipy run as a black box: the same small models
must give the same answers, attribute by attribute."""

from __future__ import annotations

import math
from collections.abc import Iterator
from pathlib import Path
from typing import Any

import pytest

import velarix_gurobi
from solver_contract import ERROR

gp = pytest.importorskip("gurobipy")


@pytest.fixture(scope="module")
def grb_env() -> Iterator[Any]:
    env = gp.Env(params={"OutputFlag": 0})
    yield env
    env.dispose()


# (lb, ub, type, cost) per variable; (vars, coeffs, sense, rhs) per row.
LP_VARS = [(0.0, 3.0, "C", 2.0), (0.0, 10.0, "C", 1.0), (-1.0, 5.0, "C", 0.5)]


def lp_rows(row_sense: str) -> list[tuple[list[int], list[float], str, float]]:
    return [([0, 1], [1.0, 1.0], row_sense, 4.0), ([0, 2], [1.0, -1.0], "<", 9.0), ([1, 2], [2.0, 1.0], ">", -3.0)]


def build_ours(path: str, variables, rows, maximise: bool, name: str = "fidelity") -> velarix_gurobi.Model:
    model = velarix_gurobi.Model(name=name, dll_path=path)
    model.set_optimizer_attr("Silent", True)
    ids = model.add_variables(len(variables), names=[f"v{i}" for i in range(len(variables))],
                              vtypes=[v[2] for v in variables], lbs=[v[0] for v in variables],
                              ubs=[v[1] for v in variables])
    model.set_objective(ids, [v[3] for v in variables], 1.5, 1 if maximise else 0)
    model.add_constraints([r[0] for r in rows], [r[1] for r in rows], [0.0] * len(rows), [r[2] for r in rows],
                          [r[3] for r in rows], names=[f"r{i}" for i in range(len(rows))])
    return model


def build_theirs(env: Any, variables, rows, maximise: bool, name: str = "fidelity") -> Any:
    model = gp.Model(name, env=env)
    xs = [model.addVar(lb=v[0], ub=v[1], vtype=v[2], obj=v[3], name=f"v{i}") for i, v in enumerate(variables)]
    model.ObjCon = 1.5
    model.ModelSense = -1 if maximise else 1
    for i, (vars_, coeffs, sense, rhs) in enumerate(rows):
        expr = gp.quicksum(c * xs[j] for j, c in zip(vars_, coeffs))
        model.addLConstr(expr, sense, rhs, name=f"r{i}")
    model.update()
    return model


def same(ours: Any, theirs: Any) -> bool:
    if isinstance(theirs, float) or isinstance(ours, float):
        return math.isclose(ours, theirs, rel_tol=1e-6, abs_tol=1e-6) or (math.isinf(ours) and ours == theirs)
    return ours == theirs


MODEL_ATTRIBUTES = ["Status", "ObjVal", "SolCount", "NumVars", "NumConstrs", "NumNZs", "NumIntVars", "NumBinVars",
                    "IsMIP", "ModelSense", "ObjCon", "ModelName"]
VAR_ATTRIBUTES = ["X", "RC", "LB", "UB", "Obj", "VType", "VarName"]
CONSTR_ATTRIBUTES = ["Pi", "Slack", "RHS", "Sense", "ConstrName"]


@pytest.mark.parametrize("maximise", [False, True], ids=["min", "max"])
@pytest.mark.parametrize("row_sense", ["<", ">", "="])
def test_every_attribute_of_a_solved_lp_is_gurobis(solver_path, grb_env, maximise, row_sense):
    ours = build_ours(solver_path, LP_VARS, lp_rows(row_sense), maximise)
    theirs = build_theirs(grb_env, LP_VARS, lp_rows(row_sense), maximise)
    ours.optimize()
    theirs.optimize()
    table = []
    for name in MODEL_ATTRIBUTES:
        table.append((name, ours.get_attr(name), theirs.getAttr(name)))
    for name in VAR_ATTRIBUTES:
        table.append((name, ours.get_var_attr(name), theirs.getAttr(name, theirs.getVars())))
    for name in CONSTR_ATTRIBUTES:
        table.append((name, ours.get_constr_attr(name), theirs.getAttr(name, theirs.getConstrs())))
    wrong = [(name, o, t) for name, o, t in table
             if not (same(o, t) if not isinstance(t, list) else len(o) == len(t) and all(map(same, o, t)))]
    assert wrong == []
    # The listed and the whole reads agree, and so does out=.
    import numpy as np
    out = np.empty(2)
    assert ours.get_var_attr("RC", [2, 0], out=out).tolist() == [ours.get_var_attr("RC")[i] for i in (2, 0)]


def test_a_mip_reports_gurobis_bound_gap_and_counts(solver_path, grb_env):
    variables = [(0.0, 1.0, "B", 5.0), (0.0, 1.0, "B", 4.0), (0.0, 4.0, "I", 3.0), (0.0, 2.0, "C", 1.0)]
    rows = [([0, 1, 2, 3], [2.0, 3.0, 1.0, 1.0], "<", 5.0)]
    ours = build_ours(solver_path, variables, rows, True)
    theirs = build_theirs(grb_env, variables, rows, True)
    ours.optimize()
    theirs.optimize()
    for name in ("Status", "ObjVal", "ObjBound", "IsMIP", "NumIntVars", "NumBinVars"):
        assert same(ours.get_attr(name), theirs.getAttr(name)), name
    assert ours.get_attr("MIPGap") == pytest.approx(theirs.MIPGap, abs=1e-9)
    assert ours.get_var_attr("X") == pytest.approx(theirs.getAttr("X", theirs.getVars()))
    assert isinstance(ours.get_attr("Runtime"), float) and isinstance(ours.get_attr("NodeCount"), float)


def test_before_a_solve_results_are_missing_as_in_gurobi(solver_path, grb_env):
    ours = build_ours(solver_path, LP_VARS, lp_rows("<"), False)
    theirs = build_theirs(grb_env, LP_VARS, lp_rows("<"), False)
    ours.update()
    assert ours.get_attr("Status") == theirs.Status == 1
    assert ours.get_attr("ObjVal") is None
    with pytest.raises(AttributeError):
        theirs.ObjVal
    with pytest.raises(RuntimeError, match="10005"):
        ours.get_var_attr("X")
    with pytest.raises(gp.GurobiError) as caught:
        theirs.getAttr("X", theirs.getVars())
    assert caught.value.errno == ERROR.DATA_NOT_AVAILABLE


def infeasible_pair(path: str, env: Any):
    # x + y >= 6 against x <= 2 and y <= 3 (rows), with z free of the conflict.
    variables = [(0.0, 100.0, "C", 1.0), (0.0, 100.0, "C", 1.0), (0.0, 100.0, "C", 1.0)]
    rows = [([0, 1], [1.0, 1.0], ">", 6.0), ([0], [1.0], "<", 2.0), ([1], [1.0], "<", 3.0), ([2], [1.0], "<", 1.0)]
    return build_ours(path, variables, rows, False), build_theirs(env, variables, rows, False)


def test_the_iis_of_an_infeasible_model_is_gurobis(solver_path, grb_env):
    ours, theirs = infeasible_pair(solver_path, grb_env)
    assert ours.optimize() == 2
    theirs.optimize()
    assert theirs.Status == 3
    ours.compute_iis()
    theirs.computeIIS()
    assert ours.get_constr_attr("IISConstr") == theirs.getAttr("IISConstr", theirs.getConstrs()) == [1, 1, 1, 0]
    assert ours.get_var_attr("IISLB") == theirs.getAttr("IISLB", theirs.getVars())
    assert ours.get_var_attr("IISUB") == theirs.getAttr("IISUB", theirs.getVars())


def test_the_iis_of_a_feasible_model_is_gurobis_refusal(solver_path, grb_env):
    ours = build_ours(solver_path, LP_VARS, lp_rows("<"), False)
    theirs = build_theirs(grb_env, LP_VARS, lp_rows("<"), False)
    with pytest.raises(gp.GurobiError) as refused:
        theirs.computeIIS()
    with pytest.raises(RuntimeError) as caught:
        ours.compute_iis()
    assert f"solver error {refused.value.errno}" in str(caught.value)


@pytest.mark.parametrize("extension", [".lp", ".mps"])
def test_a_file_written_here_solves_in_gurobi_to_the_same_optimum(solver_path, grb_env, tmp_path, extension):
    ours = build_ours(solver_path, LP_VARS, lp_rows(">"), True)
    assert ours.optimize() == 1
    path = tmp_path / f"model{extension}"
    ours.write(path)
    theirs = gp.read(str(path), env=grb_env)
    theirs.optimize()
    assert theirs.Status == 2
    assert theirs.ObjVal == pytest.approx(ours.get_attr("ObjVal"))
    assert [v.VarName for v in theirs.getVars()] == ours.get_var_attr("VarName")


@pytest.mark.parametrize("extension", [".lp", ".mps"])
def test_a_file_gurobi_wrote_reads_here_and_solves_to_the_same_optimum(solver_path, grb_env, tmp_path, extension):
    variables = [(0.0, 1.0, "B", 5.0), (0.0, 1.0, "B", 4.0), (0.0, 4.0, "I", 3.0), (0.0, 2.0, "C", 1.0)]
    theirs = build_theirs(grb_env, variables, [([0, 1, 2, 3], [2.0, 3.0, 1.0, 1.0], "<", 5.0)], True)
    path = tmp_path / f"model{extension}"
    theirs.write(str(path))
    theirs.optimize()
    ours = velarix_gurobi.Model.read(path, dll_path=solver_path)
    ours.set_optimizer_attr("Silent", True)
    assert ours.get_var_attr("VarName") == [v.VarName for v in theirs.getVars()]
    assert ours.optimize() == 1
    assert ours.get_attr("ObjVal") == pytest.approx(theirs.ObjVal)
    assert ours.get_var_attr("X") == pytest.approx(theirs.getAttr("X", theirs.getVars()))


def test_a_solution_file_written_here_is_a_start_gurobi_reads(solver_path, grb_env, tmp_path):
    ours = build_ours(solver_path, LP_VARS, lp_rows("<"), False)
    ours.optimize()
    ours.write(tmp_path / "model.sol")
    theirs = build_theirs(grb_env, LP_VARS, lp_rows("<"), False)
    theirs.read(str(tmp_path / "model.sol"))
    theirs.update()
    assert theirs.getAttr("Start", theirs.getVars()) == pytest.approx(ours.get_var_attr("X"))
