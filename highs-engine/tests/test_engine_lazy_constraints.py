"""Lazy constraints and user cuts from a callback on the engine (GRBcblazy,
GRBcbcut, MIPNODE_STATUS), beside gurobipy's callbacks on the same models:
an incumbent that breaks a lazy row is never the answer, the rows stay out of
the user's model, and a refused row never lets the solve end optimal."""

from __future__ import annotations

import ctypes as C
import itertools
import math
import random
from collections.abc import Iterator
from dataclasses import dataclass
from typing import Any

import pytest
from engine_driver import CALLBACK, Model
from solver_contract import ERROR

MIP, MIPSOL, MIPNODE = 3, 4, 5
MIPSOL_SOL, MIPSOL_OBJ, MIPSOL_OBJBST, MIPSOL_SOLCNT = 4001, 4002, 4003, 4006
MIPNODE_STATUS, MIPNODE_REL = 5001, 5002
GRB_INFINITY = 1e100
OPTIMAL, INFEASIBLE, INTERRUPTED = 2, 3, 11


@dataclass
class LazyCase:
    """A MIP whose `hidden` rows reach the solver only as lazy rows: a callback
    adds, where MIPSOL, each hidden row the incumbent breaks."""

    vtypes: str
    obj: list[float]
    ub: list[float]
    rows: list[tuple[list[float], str, float]]
    hidden: list[tuple[list[float], str, float]]
    sense: int = -1  # maximise

    def broken(self, x: list[float]) -> list[tuple[list[float], str, float]]:
        def breaks(coeffs: list[float], sense: str, rhs: float) -> bool:
            lhs = sum(a * v for a, v in zip(coeffs, x))
            return (sense in "<=" and lhs > rhs + 1e-6) or (sense in ">=" and lhs < rhs - 1e-6)

        return [row for row in self.hidden if breaks(*row)]


def random_case(seed: int) -> LazyCase:
    """A small knapsack-like MIP with a few hidden cover rows, some of which cut its optimum."""
    r = random.Random(seed)
    n = r.randint(6, 12)
    vtypes = "".join(r.choice("BBBI") for _ in range(n - 1)) + "C"
    ub = [1.0 if t == "B" else float(r.randint(2, 4)) for t in vtypes[:-1]] + [5.0]
    obj = [float(r.randint(1, 20)) for _ in range(n)]
    weights = [float(r.randint(1, 9)) for _ in range(n)]
    rows = [(weights, "<", float(sum(weights) // 2))]
    hidden = []
    for _ in range(r.randint(2, 5)):
        cols = r.sample(range(n), r.randint(2, 4))
        coeffs = [0.0] * n
        for j in cols:
            coeffs[j] = float(r.randint(1, 3))
        hidden.append((coeffs, r.choice("<<<>="), float(r.randint(1, 4))))
    return LazyCase(vtypes, obj, ub, rows, hidden, sense=r.choice([-1, 1]))


CASES = {
    "two binaries": LazyCase("BB", [1.0, 1.0], [1.0, 1.0], [], [([1.0, 1.0], "<", 1.0)]),
    "lazy rows make it infeasible": LazyCase(
        "BI", [1.0, 1.0], [1.0, 3.0], [], [([1.0, 1.0], ">", 2.0), ([1.0, 1.0], "<", 1.0)]),
    "an equality row": LazyCase("III", [3.0, 2.0, 1.0], [4.0, 4.0, 4.0], [([1.0, 1.0, 1.0], "<", 6.0)],
                                [([1.0, -1.0, 0.0], "=", 1.0)]),
    **{f"seed {seed}": random_case(seed) for seed in range(12)},
}


class LazyOracle:
    """The engine-side callback: at MIPSOL, adds each hidden row the point breaks,
    and keeps what it saw (objective, best before, count before, rows added)."""

    def __init__(self, m: Model, case: LazyCase) -> None:
        self.m, self.case = m, case
        self.seen: list[tuple[float, float, int, int]] = []
        self.codes: list[int] = []

        def call(model: Any, cbdata: Any, where: int, usrdata: Any) -> int:
            if where == MIPSOL:
                n = len(case.obj)
                point = (C.c_double * n)()
                assert m.lib.GRBcbget(cbdata, where, MIPSOL_SOL, point) == 0
                obj, best, count = C.c_double(), C.c_double(), C.c_int()
                assert m.lib.GRBcbget(cbdata, where, MIPSOL_OBJ, C.byref(obj)) == 0
                assert m.lib.GRBcbget(cbdata, where, MIPSOL_OBJBST, C.byref(best)) == 0
                assert m.lib.GRBcbget(cbdata, where, MIPSOL_SOLCNT, C.byref(count)) == 0
                broken = case.broken(list(point))
                for coeffs, sense, rhs in broken:
                    ind = [j for j, a in enumerate(coeffs) if a != 0.0]
                    self.codes.append(m.lib.GRBcblazy(cbdata, len(ind), (C.c_int * len(ind))(*ind),
                                                      (C.c_double * len(ind))(*[coeffs[j] for j in ind]),
                                                      sense.encode(), rhs))
                self.seen.append((obj.value, best.value, count.value, len(broken)))
            return 0

        self.function = CALLBACK(call)


def build(m: Model, case: LazyCase, hidden_as_rows: bool = False) -> None:
    n = len(case.obj)
    assert m.add_vars(n, ub=case.ub, vtype=case.vtypes) == 0
    for coeffs, sense, rhs in case.rows + (case.hidden if hidden_as_rows else []):
        ind = [j for j, a in enumerate(coeffs) if a != 0.0]
        assert m.add_constr(ind, [coeffs[j] for j in ind], sense, rhs) == 0
    m.set_objective(case.obj, case.sense)
    m.env.set("MIPGap", 0.0)
    m.update()


def gurobipy_answer(case: LazyCase) -> tuple[int, float | None]:
    """Gurobi's status and objective with the same callback, through gurobipy."""
    gp = pytest.importorskip("gurobipy")
    GRB = gp.GRB
    with gp.Env(params={"OutputFlag": 0}) as env, gp.Model(env=env) as g:
        x = g.addVars(len(case.obj), ub=case.ub, vtype=list(case.vtypes))
        for coeffs, sense, rhs in case.rows:
            g.addLConstr(gp.quicksum(a * x[j] for j, a in enumerate(coeffs) if a), sense, rhs)
        g.setObjective(gp.quicksum(c * x[j] for j, c in enumerate(case.obj)), case.sense)
        g.Params.LazyConstraints = 1
        g.Params.MIPGap = 0.0

        def callback(model: Any, where: int) -> None:
            if where == GRB.Callback.MIPSOL:
                point = model.cbGetSolution([x[j] for j in range(len(case.obj))])
                for coeffs, sense, rhs in case.broken(point):
                    model.cbLazy(gp.LinExpr([(a, x[j]) for j, a in enumerate(coeffs) if a]), sense, rhs)

        g.optimize(callback)
        return g.Status, (g.ObjVal if g.SolCount else None)


@pytest.mark.parametrize("name", CASES)
def test_lazy_rows_give_gurobi_s_answer_and_stay_out_of_the_model(engine_model: Model, name: str) -> None:
    case = CASES[name]
    m = engine_model
    build(m, case)
    m.env.set("LazyConstraints", 1)
    oracle = LazyOracle(m, case)
    assert m.lib.GRBsetcallbackfunc(m.handle, oracle.function, None) == 0
    status = m.optimize()
    assert set(oracle.codes) <= {0}
    expected_status, expected_obj = gurobipy_answer(case)
    assert status == expected_status
    if status == OPTIMAL:
        assert m.dbl_attr("ObjVal") == pytest.approx(expected_obj, abs=1e-6)
        x = m.array("X", len(case.obj))
        assert not case.broken(x)
        assert m.dbl_attr("ObjVal") == pytest.approx(sum(c * v for c, v in zip(case.obj, x)), abs=1e-6)
    # Gurobi's MIPSOL_OBJBST and MIPSOL_SOLCNT count the incumbents the callback let stand.
    best, count = case.sense * GRB_INFINITY, 0
    for objective, best_before, count_before, rows_added in oracle.seen:
        assert (best_before, count_before) == (pytest.approx(best), count)
        if rows_added == 0 and (count == 0 or case.sense * objective < case.sense * best):
            best, count = objective, count + 1
    # The lazy rows are Gurobi's own, not the model's: a solve without them (after GRBreset, where Gurobi solves
    # again) finds the model's own optimum.
    assert m.int_attr("NumConstrs") == len(case.rows)
    assert m.lib.GRBsetcallbackfunc(m.handle, CALLBACK(), None) == 0
    assert m.lib.GRBreset(m.handle, 0) == 0
    plain = Model(m.lib, m.env)
    try:
        build(plain, case)
        assert m.optimize() == plain.optimize()
        assert m.dbl_attr("ObjVal") == pytest.approx(plain.dbl_attr("ObjVal"))
    finally:
        plain.free()


def test_the_answer_is_the_full_model_s_on_a_larger_model(engine_model: Model, env: Any) -> None:
    """Every hidden row given as an ordinary row: the same optimum, found with rows added a few at a time."""
    r = random.Random(5)
    n = 40
    weights = [float(r.randint(5, 40)) for _ in range(n)]
    hidden = []
    for _ in range(60):
        coeffs = [0.0] * n
        for j in r.sample(range(n), 3):
            coeffs[j] = 1.0
        hidden.append((coeffs, "<", 1.0))
    case = LazyCase("B" * n, [float(r.randint(1, 30)) for _ in range(n)], [1.0] * n,
                    [(weights, "<", sum(weights) / 2)], hidden)
    m = engine_model
    build(m, case)
    m.env.set("LazyConstraints", 1)
    oracle = LazyOracle(m, case)
    assert m.lib.GRBsetcallbackfunc(m.handle, oracle.function, None) == 0
    assert m.optimize() == OPTIMAL
    assert any(rows for *_, rows in oracle.seen)
    full = Model(m.lib, env)
    try:
        build(full, case, hidden_as_rows=True)
        assert full.optimize() == OPTIMAL
        assert m.dbl_attr("ObjVal") == pytest.approx(full.dbl_attr("ObjVal"))
    finally:
        full.free()
    assert not case.broken(m.array("X", n))


def knapsack_with_cover(m: Model, n: int = 20, seed: int = 4) -> LazyCase:
    """A binary knapsack whose first two items may not both be packed: a lazy row its optimum breaks."""
    r = random.Random(seed)
    weights = [float(r.randint(5, 40)) for _ in range(n)]
    values = [100.0, 100.0] + [float(r.randint(1, 30)) for _ in range(n - 2)]
    case = LazyCase("B" * n, values, [1.0] * n, [(weights, "<", sum(weights) / 2)],
                    [([1.0, 1.0] + [0.0] * (n - 2), "<", 1.0)])
    build(m, case)
    m.env.set("LazyConstraints", 1)
    return case


ROW = {"ind": [0, 1], "val": [1.0, 1.0], "sense": b"<", "rhs": 1.0}
# (entry point, where it is called, changes to the row, LazyConstraints): its code, and the solve's status.
REFUSALS = {
    "lazy where MIP": ("GRBcblazy", MIP, {}, 1, ERROR.CALLBACK_ERROR, INTERRUPTED),
    "lazy without LazyConstraints": ("GRBcblazy", MIPSOL, {}, 0, ERROR.CALLBACK_ERROR, INTERRUPTED),
    "lazy, index out of range": ("GRBcblazy", MIPSOL, {"ind": [0, 99]}, 1, ERROR.INDEX_OUT_OF_RANGE, INTERRUPTED),
    "lazy, NaN coefficient": ("GRBcblazy", MIPSOL, {"val": [1.0, math.nan]}, 1, ERROR.INVALID_ARGUMENT, INTERRUPTED),
    "lazy, unknown sense": ("GRBcblazy", MIPSOL, {"sense": b"!"}, 1, ERROR.INVALID_ARGUMENT, INTERRUPTED),
    "lazy, NaN right-hand side": ("GRBcblazy", MIPNODE, {"rhs": math.nan}, 1, ERROR.INVALID_ARGUMENT, INTERRUPTED),
    "cut where MIPNODE": ("GRBcbcut", MIPNODE, {}, 0, 0, OPTIMAL),
    "cut where MIPSOL": ("GRBcbcut", MIPSOL, {}, 0, ERROR.CALLBACK_ERROR, OPTIMAL),
    "cut, index out of range": ("GRBcbcut", MIPNODE, {"ind": [-1, 0]}, 0, ERROR.INDEX_OUT_OF_RANGE, OPTIMAL),
}


@pytest.mark.parametrize("name", REFUSALS)
def test_a_refused_lazy_row_never_lets_the_solve_end_optimal(engine_model: Model, name: str) -> None:
    """A cut may be dropped (the engine drops every one: HiGHS takes none), a lazy row may not: where one is
    refused, the program's model is not the one solved, and the solve stops as interrupted."""
    entry, at, change, lazy, code, status = REFUSALS[name]
    m = engine_model
    knapsack_with_cover(m)
    m.env.set("LazyConstraints", lazy)
    row = ROW | change
    codes: list[int] = []

    def call(model: Any, cbdata: Any, where: int, usrdata: Any) -> int:
        if where == at and not codes:
            n = len(row["ind"])
            codes.append(getattr(m.lib, entry)(cbdata, n, (C.c_int * n)(*row["ind"]),
                                               (C.c_double * n)(*row["val"]), row["sense"], row["rhs"]))
        return 0

    function = CALLBACK(call)
    assert m.lib.GRBsetcallbackfunc(m.handle, function, None) == 0
    assert m.optimize() == status
    assert codes == [code]
    if code:
        assert entry in m.lib.GRBgeterrormsg(m.env.handle).decode()


def test_mipnode_status_says_where_highs_has_a_solved_relaxation(engine_model: Model) -> None:
    """OPTIMAL once HiGHS has solved the root's relaxation, and MIPNODE_REL is then the optimum of the model's LP
    relaxation (a cut generator's point); LOADED (no solution information) after setup and before each dive."""
    m = engine_model
    case = knapsack_with_cover(m, n=40)
    seen: list[tuple[int, int, int, list[float]]] = []

    def call(model: Any, cbdata: Any, where: int, usrdata: Any) -> int:
        if where == MIPNODE:
            status, rel = C.c_int(-1), (C.c_double * 40)()
            code = m.lib.GRBcbget(cbdata, where, MIPNODE_STATUS, C.byref(status))
            seen.append((code, status.value, m.lib.GRBcbget(cbdata, where, MIPNODE_REL, rel), list(rel)))
        return 0

    function = CALLBACK(call)
    assert m.lib.GRBsetcallbackfunc(m.handle, function, None) == 0
    assert m.optimize() == OPTIMAL
    assert seen[0][:3] == (0, 1, ERROR.CALLBACK_ERROR)
    at_root = [rel for code, status, rel_code, rel in seen if status == OPTIMAL and rel_code == 0]
    assert at_root and {(c, s) for c, s, *_ in seen} <= {(0, 1), (0, OPTIMAL)}
    (weights, _, capacity), = case.rows
    for rel in at_root:
        assert all(-1e-9 <= v <= 1 + 1e-9 for v in rel)
        assert sum(w * v for w, v in zip(weights, rel)) <= capacity + 1e-6
        # A relaxation: at least as good as the MIP's optimum, and fractional here.
        assert sum(c * v for c, v in zip(case.obj, rel)) >= m.dbl_attr("ObjVal") - 1e-6
        assert any(1e-6 < v < 1 - 1e-6 for v in rel)


def test_a_solve_stopped_after_a_rejection_reports_an_accepted_incumbent(engine_model: Model) -> None:
    """GRBterminate right after rejecting an incumbent: HiGHS's incumbent is the rejected point, the answer is
    the best one the callback accepted, or none."""
    m = engine_model
    case = knapsack_with_cover(m)
    oracle = LazyOracle(m, case)
    rejections: list[int] = []

    def call(model: Any, cbdata: Any, where: int, usrdata: Any) -> int:
        oracle.function(model, cbdata, where, usrdata)
        if where == MIPSOL and oracle.seen[-1][3]:
            rejections.append(1)
            m.lib.GRBterminate(model)
        return 0

    function = CALLBACK(call)
    assert m.lib.GRBsetcallbackfunc(m.handle, function, None) == 0
    assert m.optimize() == INTERRUPTED
    assert rejections
    accepted = [objective for objective, _, _, rows in oracle.seen if rows == 0]
    if accepted:
        assert m.int_attr("SolCount") == 1
        assert m.dbl_attr("ObjVal") == pytest.approx(max(accepted))
        assert not case.broken(m.array("X", len(case.obj)))
    else:
        assert m.int_attr("SolCount") == 0


@pytest.mark.parametrize("level", [1, 2, 3])
def test_rows_marked_lazy_are_enforced(engine_model: Model, level: int) -> None:
    """The Lazy attribute is Gurobi's hint of when to bring a row in; the engine enforces every row from the
    start, so the optimum is the model's with the row, as Gurobi's."""
    m = engine_model
    # Without its second row (y <= x) the optimum is 4 at x = 0, y = 2.
    case = LazyCase("BI", [1.0, 2.0], [1.0, 3.0], [([1.0, 1.0], "<", 2.5), ([1.0, -1.0], ">", 0.0)], [])
    build(m, case)
    assert m.set_values("int", "Lazy", [1], [level]) == 0
    assert m.optimize() == OPTIMAL
    assert m.values("int", "Lazy") == [0, level]
    assert m.dbl_attr("ObjVal") == pytest.approx(gurobipy_answer(case)[1]) == pytest.approx(3.0)
    assert not LazyCase(case.vtypes, case.obj, case.ub, [], case.rows).broken(m.array("X", 2))
