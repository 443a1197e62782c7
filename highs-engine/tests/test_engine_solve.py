"""Solving LPs and MIPs: statuses, objective values, solutions, lazy updates."""

import random
from unittest.mock import ANY

import pytest
from engine_driver import INF, Model, SolverError, hard_knapsack, ok
from solver_contract import ERROR


def knapsack(engine_model: Model, vtype: str) -> None:
    # max x0 + 2 x1 + 3 x2  s.t.  x0 + x1 + x2 <= 7.5, 0 <= x <= 10
    assert engine_model.add_vars(3, lb=[0, 0, 0], ub=[10, 10, 10], vtype=vtype) == 0
    engine_model.set_objective([1, 2, 3], sense=-1)
    assert engine_model.add_constr([0, 1, 2], [1, 1, 1], "<", 7.5) == 0


@pytest.mark.parametrize(
    ("vtype", "objective", "x"),
    [("CCC", 22.5, [0, 0, 7.5]), ("III", 21.0, [0, 0, 7]), ("CII", 21.5, [0.5, 0, 7])],
)
def test_lp_and_mip_optimum(engine_model: Model, vtype: str, objective: float, x: list[float]) -> None:
    knapsack(engine_model, vtype)
    assert engine_model.optimize() == 2
    assert engine_model.dbl_attr("ObjVal") == pytest.approx(objective)
    assert engine_model.array("X", 3) == pytest.approx(x)
    assert engine_model.int_attr("SolCount") == 1
    assert engine_model.int_attr("IsMIP") == (vtype != "CCC")
    assert engine_model.dbl_attr("ObjBound") == pytest.approx(objective)
    assert engine_model.dbl_attr("Runtime") >= 0.0


# HiGHS holds a MIP's rows to its integrality tolerance: with Gurobi's IntFeasTol
# (1e-5) it ended these at x = 0.50001, beyond FeasibilityTol, and the engine
# answered 12 where Gurobi gives x = 0.5, y = k.
@pytest.mark.parametrize("k", [3, 4, 8])
def test_mip_rows_hold_to_the_feasibility_tolerance(engine_model: Model, k: int) -> None:
    ok(engine_model.add_vars(2, ub=[k, k], vtype="CI"))
    engine_model.set_objective([1, 2], sense=-1)
    ok(engine_model.add_constr([0, 1], [1, 1], "<", k + 0.5))
    assert engine_model.optimize() == 2
    x, y = engine_model.array("X", 2)
    assert (x, y) == (pytest.approx(0.5, abs=1e-6), k)
    assert x + y <= k + 0.5 + 1e-6


def test_objective_constant_and_empty_model(engine_model: Model) -> None:
    # A model with only an objective constant solves to that constant.
    engine_model.set_objective([], constant=4.5)
    assert engine_model.optimize() == 2
    assert engine_model.dbl_attr("ObjVal") == 4.5
    assert engine_model.int_attr("SolCount") == 1


def lp_unbounded(engine_model: Model, vtype: str = "CC") -> None:
    # max x + y  s.t.  x - y <= 1
    ok(engine_model.add_vars(2, vtype=vtype))
    engine_model.set_objective([1, 1], sense=-1)
    ok(engine_model.add_constr([0, 1], [1, -1], "<", 1))


def infeasible(engine_model: Model, vtype: str = "C") -> None:
    ok(engine_model.add_vars(1, vtype=vtype))
    ok(engine_model.add_constr([0], [1], ">", 0.5))
    ok(engine_model.add_constr([0], [1], "<", 0.7 if vtype == "I" else 0.2))


def random_rows(engine_model: Model, vtype: str, seed: int) -> None:
    rnd = random.Random(seed)
    ok(engine_model.add_vars(30, ub=[10] * 30, vtype=vtype * 30))
    for _ in range(20):
        ok(engine_model.add_constr(list(range(30)), [rnd.randint(1, 9) for _ in range(30)], "<", rnd.randint(50, 90)))
    engine_model.set_objective([rnd.randint(1, 9) for _ in range(30)], sense=-1)


# (build, parameters, status, SolCount, ObjVal or None when not available, X[0] likewise;
# ANY where HiGHS's path decides)
STATUS_CASES = {
    "unbounded LP, defaults": (lp_unbounded, {}, 4, 0, None, None),
    "unbounded LP, presolve off": (lp_unbounded, {"Presolve": 0}, 5, 0, None, 1e30),
    "unbounded LP, DualReductions 0": (lp_unbounded, {"DualReductions": 0}, 5, 0, None, 1e30),
    "unbounded MIP, defaults": (lambda m: lp_unbounded(m, "II"), {}, 5, 0, None, None),
    "infeasible LP": (infeasible, {}, 3, 0, None, None),
    "infeasible LP, DualReductions 0": (infeasible, {"DualReductions": 0}, 3, 0, None, None),
    "infeasible MIP": (lambda m: infeasible(m, "I"), {}, 3, 0, None, None),
    "LP, time limit 0": (lambda m: random_rows(m, "C", 1), {"TimeLimit": 0.0}, 9, 0, -INF, None),
    "MIP, time limit 0": (lambda m: random_rows(m, "I", 1), {"TimeLimit": 0.0}, 9, 0, -INF, None),
    "LP, iteration limit 0": (lambda m: random_rows(m, "C", 2), {"IterationLimit": 0.0, "Presolve": 0}, 7, 0, 0.0, 0.0),
    "MIP, solution limit 1": (lambda m: random_rows(m, "I", 1), {"SolutionLimit": 1}, 10, 1, ANY, ANY),
    "MIP, node limit 0": (lambda m: random_rows(m, "I", 3), {"NodeLimit": 0.0, "Presolve": 0, "Heuristics": 0.0}, 8, ANY, ANY, ANY),
}


@pytest.mark.parametrize("case", STATUS_CASES, ids=list(STATUS_CASES))
def test_statuses_and_what_can_be_read(engine_model: Model, case: str) -> None:
    build, params, status, sol_count, obj_val, x0 = STATUS_CASES[case]
    build(engine_model)
    for name, value in params.items():
        ok(engine_model.env.set(name, value))
    assert engine_model.optimize() == status
    assert engine_model.int_attr("SolCount") == sol_count
    for read, expected in [(lambda: engine_model.dbl_attr("ObjVal"), obj_val),
                           (lambda: engine_model.element("X", 0), x0)]:
        if expected is ANY:
            continue
        if expected is None:
            with pytest.raises(SolverError) as refused:
                read()
            assert refused.value.code == ERROR.DATA_NOT_AVAILABLE
        else:
            assert read() == expected


def test_mip_limits_report_bound_and_gap(engine_model: Model) -> None:
    random_rows(engine_model, "I", 1)
    ok(engine_model.env.set("SolutionLimit", 1))
    assert engine_model.optimize() == 10
    assert engine_model.dbl_attr("ObjBound") >= engine_model.dbl_attr("ObjVal")
    assert engine_model.dbl_attr("MIPGap") == pytest.approx(
        (engine_model.dbl_attr("ObjBound") - engine_model.dbl_attr("ObjVal")) / abs(engine_model.dbl_attr("ObjVal"))
    )
    ok(engine_model.env.set("SolutionLimit", 2000000000))
    assert engine_model.optimize() == 2
    assert engine_model.dbl_attr("MIPGap") <= 1e-4


def test_changes_wait_for_update_and_discard_the_solution(engine_model: Model) -> None:
    knapsack(engine_model, "CCC")
    assert engine_model.optimize() == 2
    ok(engine_model.env.set("MIPGap", 0.5))  # a parameter change keeps the solution
    assert engine_model.int_attr("Status") == 2
    ok(engine_model.add_vars(1, ub=[1], obj=[100]))
    # a pending column takes attributes
    ok(engine_model.lib.GRBsetdblattrelement(engine_model.handle, b"Obj", 3, 1000.0))
    # Before the update the old model and solution are still what is read.
    assert engine_model.int_attr("NumVars") == 3
    assert engine_model.dbl_attr("ObjVal") == pytest.approx(22.5)
    with pytest.raises(SolverError) as pending:
        engine_model.element("LB", 3)
    assert pending.value.code == ERROR.INDEX_OUT_OF_RANGE
    engine_model.update()
    assert engine_model.int_attr("NumVars") == 4
    assert (engine_model.int_attr("Status"), engine_model.int_attr("SolCount")) == (1, 0)
    for read in (lambda: engine_model.dbl_attr("ObjVal"), lambda: engine_model.element("X", 0)):
        with pytest.raises(SolverError) as gone:
            read()
        assert gone.value.code == ERROR.DATA_NOT_AVAILABLE
    assert engine_model.optimize() == 2
    assert engine_model.dbl_attr("ObjVal") == pytest.approx(1022.5)


def test_attribute_changes_reach_the_solver(engine_model: Model) -> None:
    knapsack(engine_model, "CCC")
    assert engine_model.optimize() == 2
    ok(engine_model.lib.GRBsetdblattrelement(engine_model.handle, b"UB", 2, 2.0))
    ok(engine_model.lib.GRBsetintattr(engine_model.handle, b"ModelSense", 1))
    ok(engine_model.lib.GRBsetdblattrelement(engine_model.handle, b"LB", 0, 1.0))
    assert engine_model.optimize() == 2
    assert engine_model.dbl_attr("ObjVal") == pytest.approx(1.0)
    ok(engine_model.lib.GRBsetintattr(engine_model.handle, b"ModelSense", -1))
    assert engine_model.optimize() == 2
    assert engine_model.array("X", 3) == pytest.approx([1.0, 4.5, 2.0])


# Semi-continuous (S) and semi-integer (N): the value is 0 or lies in [lb, ub].
@pytest.mark.parametrize(
    ("vtype", "lb", "ub", "sense", "row", "x"),
    [
        ("S", 2, 5, 1, None, 0.0),
        ("S", 2, 5, -1, None, 5.0),
        ("S", 2, 5, 1, (">", 1.0), 2.0),  # 0 is cut off, so the range's low end
        ("S", -3, 5, 1, None, -3.0),  # a range that holds 0 is an ordinary range
        ("S", -5, -2, -1, None, 0.0),  # a wholly negative range keeps 0
        ("S", -5, -2, -1, ("<", -1.0), -2.0),
        ("S", -5, -2, 1, None, -5.0),
        ("S", 2, INF, 1, (">", 0.5), 2.0),  # an infinite upper bound
        ("S", 2, INF, -1, ("<", 100.0), 100.0),
        # Optima beyond the first cap (1e6) on the infinite end: the cap is raised until it no longer binds.
        ("S", 2, INF, -1, ("<", 5e6), 5e6),
        ("N", -INF, -2, 1, (">", -3e9), -3e9),
        ("N", 3, INF, -1, ("<", 2.5e13), 2.5e13),
        ("S", 2, INF, 1, (">", 5e6), 5e6),  # no point within the first cap
        ("N", 2.5, 7.5, -1, None, 7.0),
        ("N", -7.5, -2.5, 1, (">", -4.5), -4.0),  # rounded inwards to [-7, -3]
    ],
)
def test_semi_continuous(engine_model: Model, vtype: str, lb: float, ub: float, sense: int, row: tuple[str, float] | None, x: float) -> None:
    ok(engine_model.add_vars(1, lb=[lb], ub=[ub], vtype=vtype))
    engine_model.set_objective([1.0], sense=sense)
    if row is not None:
        ok(engine_model.add_constr([0], [1.0], *row))
    assert engine_model.optimize() == 2
    assert engine_model.element("X", 0) == pytest.approx(x, abs=1e-6)
    assert engine_model.int_attr("IsMIP") == 1
    assert engine_model.int_attr("NumVars") == 1  # no helper column shows


# A semi column whose range starts at 1e14 or beyond has its cap at that end,
# with nothing to raise: a model feasible only beyond it is infeasible at once
# (its solve once raised a cap of 0 for ever). Gurobi gives 2 at 2e20.
def test_semi_cap_at_the_range_s_own_end_is_not_raised(engine_model: Model) -> None:
    ok(engine_model.add_vars(1, lb=[1e20], ub=[INF], vtype="N"))
    ok(engine_model.add_constr([0], [1.0], ">", 2e20))
    assert engine_model.optimize() == 3


# Beyond the largest cap (1e14) the engine cannot tell an optimum from an
# unbounded model: no optimum at the cap, but 12. Gurobi gives 2 at 2e14.
def test_semi_optimum_beyond_the_largest_cap_is_no_optimum(engine_model: Model) -> None:
    ok(engine_model.add_vars(1, lb=[2.0], ub=[INF], vtype="S"))
    engine_model.set_objective([1.0], sense=-1)
    ok(engine_model.add_constr([0], [1.0], "<", 2e14))
    assert engine_model.optimize() == 12
    assert engine_model.int_attr("SolCount") == 0


@pytest.mark.parametrize("limit", [5.0, 2000.0])
def test_iteration_limit_stops_a_hard_mip(engine_model: Model, limit: float) -> None:
    """A 4 x 40 binary knapsack that HiGHS takes minutes to close: every LP iteration of the search counts (the
    root's and the nodes'), and the solve stops with 7 soon after the limit, its incumbent kept."""
    hard_knapsack(engine_model)
    ok(engine_model.env.set("IterationLimit", limit))
    ok(engine_model.env.set("TimeLimit", 60.0))  # should the limit not stop it
    assert engine_model.optimize() == 7
    assert engine_model.dbl_attr("Runtime") < 30
    assert engine_model.dbl_attr("IterCount") >= limit
    if engine_model.int_attr("SolCount"):
        assert engine_model.dbl_attr("ObjBound") >= engine_model.dbl_attr("ObjVal")
