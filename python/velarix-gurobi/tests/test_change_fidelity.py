"""Changes checked against gurobipy: the same model and the same changes, made
through this module on the engine (and on Gurobi where a license lets this
module start an environment) and through gurobipy, read back attribute by
attribute after each step. gurobipy runs as a black box, through its public
API, and is the reference for what Gurobi does."""

from __future__ import annotations

import math
from typing import Any, Callable

import pytest

import velarix_gurobi

gp = pytest.importorskip("gurobipy")

VAR_ATTRS = ("LB", "UB", "Obj", "VType", "VarName", "Start")
CONSTR_ATTRS = ("RHS", "Sense", "ConstrName")
SOLUTION_VAR_ATTRS = ("X",)
SOLUTION_CONSTR_ATTRS = ("Slack",)
LP_DUALS = (("RC", "var"), ("Pi", "constr"))


class Reference:
    """gurobipy behind this module's method names, with the same ids."""

    def __init__(self, env: Any) -> None:
        self.model = gp.Model(env=env)
        self.vars: dict[int, Any] = {}
        self.constrs: dict[int, Any] = {}
        self.added = [0, 0]  # ids handed out: variables, constraints

    def add_variables(self, n: int, vtypes: list[str], lbs: list[float], ubs: list[float]) -> None:
        for k in range(n):
            self.vars[self.added[0]] = self.model.addVar(lb=lbs[k], ub=ubs[k], vtype=vtypes[k],
                                                         name=f"x{self.added[0]}")
            self.added[0] += 1

    def add_constraint(self, ids: list[int], coeffs: list[float], sense: str, rhs: float) -> None:
        expr = gp.LinExpr(coeffs, [self.vars[i] for i in ids])
        self.constrs[self.added[1]] = self.model.addLConstr(expr, sense, rhs, name=f"c{self.added[1]}")
        self.added[1] += 1

    def set_objective(self, ids: list[int], coeffs: list[float], maximise: bool) -> None:
        self.model.setObjective(gp.LinExpr(coeffs, [self.vars[i] for i in ids]),
                                gp.GRB.MAXIMIZE if maximise else gp.GRB.MINIMIZE)

    def set_var_attr(self, name: str, ids: list[int], values: list[Any]) -> None:
        self.model.setAttr(name, [self.vars[i] for i in ids], values)

    def set_constr_attr(self, name: str, ids: list[int], values: list[Any]) -> None:
        self.model.setAttr(name, [self.constrs[i] for i in ids], values)

    def set_coefficients(self, constr_ids: list[int], var_ids: list[int], values: list[float]) -> None:
        for c, v, value in zip(constr_ids, var_ids, values):
            self.model.chgCoeff(self.constrs[c], self.vars[v], value)

    def remove_variables(self, ids: list[int]) -> None:
        self.model.remove([self.vars.pop(i) for i in ids])

    def remove_constraints(self, ids: list[int]) -> None:
        self.model.remove([self.constrs.pop(i) for i in ids])

    def update(self) -> None:
        self.model.update()

    def optimize(self) -> int:
        self.model.optimize()
        return self.model.Status

    def get_var_attr(self, name: str, ids: list[int]) -> list[Any]:
        return self.model.getAttr(name, [self.vars[i] for i in ids])

    def get_constr_attr(self, name: str, ids: list[int]) -> list[Any]:
        return self.model.getAttr(name, [self.constrs[i] for i in ids])

    def get_attr(self, name: str) -> Any:
        return self.model.getAttr(name)


class Ours:
    """This module, with the few calls that differ in shape from gurobipy's."""

    def __init__(self, path: str) -> None:
        self.model = velarix_gurobi.Model(dll_path=path)
        self.model.set_optimizer_attr("Silent", True)
        self.vars: list[int] = []
        self.constrs: list[int] = []
        self.added = [0, 0]  # ids handed out: variables, constraints

    def __getattr__(self, name: str) -> Any:
        return getattr(self.model, name)

    def add_variables(self, n: int, vtypes: list[str], lbs: list[float], ubs: list[float]) -> None:
        first = self.added[0]
        self.vars += self.model.add_variables(n, [f"x{first + k}" for k in range(n)], vtypes, lbs, ubs)
        self.added[0] += n

    def add_constraint(self, ids: list[int], coeffs: list[float], sense: str, rhs: float) -> None:
        self.constrs.append(self.model.add_constraint(ids, coeffs, 0.0, sense, rhs, f"c{self.added[1]}"))
        self.added[1] += 1

    def set_objective(self, ids: list[int], coeffs: list[float], maximise: bool) -> None:
        self.model.set_objective(ids, coeffs, 0.0, 1 if maximise else 0)

    def remove_variables(self, ids: list[int]) -> None:
        self.model.remove_variables(ids)
        self.vars = [i for i in self.vars if i not in ids]

    def remove_constraints(self, ids: list[int]) -> None:
        self.model.remove_constraints(ids)
        self.constrs = [i for i in self.constrs if i not in ids]

    def optimize(self) -> int:
        self.model.optimize()
        return self.model.get_attr("Status")


def build(m: Any, vtype: str = "C") -> None:
    """max 3x0 + 2x1 + 4x2 + x3 over three rows, one of each sense."""
    m.add_variables(4, [vtype] * 4, [0.0] * 4, [3.0, 3.0, 3.0, 3.0])
    m.add_constraint([0, 1, 2], [1.0, 1.0, 2.0], "<", 4.0)
    m.add_constraint([0, 2, 3], [2.0, 1.0, 1.0], "<", 5.0)
    m.add_constraint([0, 1, 3], [1.0, 1.0, 1.0], ">", 1.0)
    m.set_objective([0, 1, 2, 3], [3.0, 2.0, 4.0, 1.0], True)


def live_ids(m: Any) -> tuple[list[int], list[int]]:
    if isinstance(m, Reference):
        return sorted(m.vars), sorted(m.constrs)
    return m.vars, m.constrs


def by_id(read: Callable[[str, list[int]], list[Any]], name: str, ids: list[int]) -> dict[int, Any] | str:
    """The values keyed by id, or "refused" when the solver has none to give
    (a variable added since the last update, for one): both must refuse then."""
    try:
        return dict(zip(ids, read(name, ids)))
    except (RuntimeError, AttributeError, gp.GurobiError):
        return "refused"


def snapshot(m: Any, solved: bool, lp: bool) -> dict[str, Any]:
    """Every attribute of every live variable and constraint, keyed by id."""
    var_ids, constr_ids = live_ids(m)
    seen: dict[str, Any] = {name: m.get_attr(name) for name in ("NumVars", "NumConstrs", "NumNZs")}
    for name in VAR_ATTRS + (SOLUTION_VAR_ATTRS if solved else ()):
        seen[name] = by_id(m.get_var_attr, name, var_ids)
    for name in CONSTR_ATTRS + (SOLUTION_CONSTR_ATTRS if solved else ()):
        seen[name] = by_id(m.get_constr_attr, name, constr_ids)
    if solved:
        seen["Status"] = m.get_attr("Status")
        seen["ObjVal"] = m.get_attr("ObjVal")
        for name, kind in LP_DUALS if lp else ():
            seen[name] = by_id(m.get_var_attr, name, var_ids) if kind == "var" else by_id(
                m.get_constr_attr, name, constr_ids)
    return seen


def same(ours: Any, theirs: Any) -> bool:
    if isinstance(theirs, dict):
        return ours.keys() == theirs.keys() and all(same(ours[k], theirs[k]) for k in theirs)
    if isinstance(theirs, float):
        return isinstance(ours, (int, float)) and (ours == theirs or math.isclose(ours, theirs, abs_tol=1e-6))
    return ours == theirs


Step = Callable[[Any], None]

STEPS: list[tuple[str, Step]] = [
    ("bounds, objective and names", lambda m: (m.set_var_attr("UB", [2], [1.0]), m.set_var_attr("lb", [3], [0.5]),
                                               m.set_var_attr("Obj", [1, 0], [5.0, 1.0]),
                                               m.set_var_attr("VarName", [0], ["first"]))),
    ("right-hand sides, senses and names", lambda m: (m.set_constr_attr("RHS", [0, 1], [6.0, 4.0]),
                                                      m.set_constr_attr("Sense", [2], ["<"]),
                                                      m.set_constr_attr("ConstrName", [1], ["second"]))),
    ("a coefficient changed and one removed", lambda m: m.set_coefficients([0, 1, 2], [1, 2, 3], [3.0, 0.0, 2.0])),
    ("a variable removed", lambda m: m.remove_variables([1])),
    ("a constraint removed", lambda m: m.remove_constraints([0])),
    ("a variable added after removals", lambda m: (m.add_variables(1, ["C"], [0.0], [2.0]),
                                                   m.add_constraint([3, 4], [1.0, 1.0], "<", 3.0),
                                                   m.set_var_attr("Obj", [4], [2.0]))),
]


def test_every_attribute_after_each_change_matches_gurobi(solver_path: str) -> None:
    env = gp.Env(params={"OutputFlag": 0})
    ours, theirs = Ours(solver_path), Reference(env)
    for m in (ours, theirs):
        build(m)
        m.optimize()
    assert same(snapshot(ours, True, True), snapshot(theirs, True, True))
    for what, step in STEPS:
        for m in (ours, theirs):
            step(m)
        # Lazy: before the update both still read what they read before the change.
        assert same(snapshot(ours, False, True), snapshot(theirs, False, True)), f"before update: {what}"
        for m in (ours, theirs):
            m.update()
        assert same(snapshot(ours, False, True), snapshot(theirs, False, True)), f"after update: {what}"
        assert ours.optimize() == theirs.optimize() == 2, what
        assert same(snapshot(ours, True, True), snapshot(theirs, True, True)), f"after solving: {what}"


def test_a_mip_start_and_type_changes_match_gurobi(solver_path: str) -> None:
    env = gp.Env(params={"OutputFlag": 0})
    ours, theirs = Ours(solver_path), Reference(env)
    for m in (ours, theirs):
        build(m, "I")
        m.update()
    # No start until one is given (1e101 is the solver's "undefined").
    assert ours.get_var_attr("Start", ours.vars) == theirs.get_var_attr("Start", list(theirs.vars)) == [1e101] * 4
    for m in (ours, theirs):
        m.set_var_attr("Start", [0, 1, 2, 3], [1.0, 0.0, 1.0, 0.0])
        m.set_var_attr("VType", [1, 3], ["b", "C"])
        # Costs without ties, so that the optimum is one point.
        m.set_var_attr("Obj", [0, 1, 2, 3], [3.1, 2.3, 4.7, 1.3])
        assert m.optimize() == 2
    assert same(snapshot(ours, True, False), snapshot(theirs, True, False))
