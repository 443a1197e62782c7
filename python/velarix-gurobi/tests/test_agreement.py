"""Answers checked against published optima and against another solver.

The Netlib LPs and MIPLIB 3 MIPs shipped with the examples must reach their
published optima, and seeded random LPs and MIPs must get the status and the
objective value that scipy's solver finds. Each runs on the HiGHS engine, and
on Gurobi where a license lets this module start an environment.
"""

from __future__ import annotations

import functools
import math
import random
from dataclasses import dataclass
from pathlib import Path

import pytest

import velarix_gurobi
from test_examples import INSTANCES, example, instance_path

OPTIMAL, INFEASIBLE, UNBOUNDED, OTHER = 1, 2, 3, 0
MAXIMIZE, MINIMIZE = 1, 0

# The slowest instance, bell5, takes about 2 s on the engine: the limit turns a
# solver that has lost its way into a failure instead of a hung run.
INSTANCE_TIME_LIMIT = 120.0


@pytest.mark.parametrize("name", INSTANCES)
def test_instance_reaches_its_published_optimum(name: str, solver_path: str) -> None:
    mps = example("mps_model")
    problem = mps.read_mps(instance_path(name))
    model = velarix_gurobi.Model(name=name, dll_path=solver_path)
    model.set_optimizer_attr("Silent", True)
    model.set_optimizer_attr("MIPGap", 0)
    model.set_optimizer_attr("TimeLimit", INSTANCE_TIME_LIMIT)
    mps.build_model(model, problem)

    assert model.optimize() == OPTIMAL, "not solved to optimality (time limit reached?)"
    known = mps.KNOWN_OPTIMA[name]
    assert model.get_objective_value() == pytest.approx(known.value, rel=known.rel_tol)


# Random models -----------------------------------------------------------------

CASES = 320
# Every random model is solved with these, which settle "infeasible or
# unbounded" and ask for the exact optimum.
AGREEMENT_PARAMETERS = {"DualReductions": 0, "MIPGap": 0, "IntFeasTol": 1e-9}


@dataclass
class Case:
    """min or max c·x + constant over rows lo <= A x <= hi, bounds and integrality."""

    costs: list[float]
    constant: float
    maximize: bool
    rows: list[tuple[list[float], str, float]]  # dense coefficients, sense, right-hand side
    lower: list[float]
    upper: list[float]
    vtypes: list[str]


def random_case(seed: int) -> Case:
    """Small models with whole coefficients; free and bounded columns make every outcome common."""
    rng = random.Random(seed)
    n, m = rng.randint(1, 6), rng.randint(1, 5)
    lower, upper = [], []
    for _ in range(n):
        kind = rng.random()
        if kind < 0.5:
            low, high = 0.0, math.inf
        elif kind < 0.75:
            low = float(rng.randint(-5, 2))
            high = low + rng.randint(0, 8)
        else:
            low, high = -math.inf, math.inf if rng.random() < 0.5 else float(rng.randint(-3, 6))
        lower.append(low)
        upper.append(high)
    vtypes = [rng.choice("CCIB") for _ in range(n)]
    for j, vtype in enumerate(vtypes):
        if vtype == "B":
            lower[j], upper[j] = 0.0, 1.0
    # Most models are built around a point that satisfies every row, the rest
    # take their right-hand sides at random and are mostly infeasible.
    point = [min(max(float(rng.randint(-3, 3)), lo), hi) for lo, hi in zip(lower, upper)]
    around_point = rng.random() < 0.75
    rows = []
    for _ in range(m):
        coefficients = [float(rng.randint(-4, 4)) if rng.random() < 0.7 else 0.0 for _ in range(n)]
        sense = rng.choice("<<>>=")
        if around_point:
            activity = sum(a * v for a, v in zip(coefficients, point))
            slack = 0 if sense == "=" else rng.randint(0, 4)
            rhs = activity + slack if sense == "<" else activity - slack
        else:
            rhs = float(rng.randint(-10, 10))
        rows.append((coefficients, sense, rhs))
    return Case(
        costs=[float(rng.randint(-5, 5)) for _ in range(n)],
        constant=float(rng.randint(-3, 3)),
        maximize=rng.random() < 0.5,
        rows=rows, lower=lower, upper=upper, vtypes=vtypes,
    )


@functools.cache
def reference(seed: int) -> tuple[int, float | None]:
    """scipy's answer: (status, objective value when optimal).

    Its MIP solve may answer "infeasible or unbounded", so the status is
    settled apart: feasibility with a zero objective, then boundedness of the
    relaxation (a feasible MIP with rational data is unbounded exactly when
    its relaxation is).
    """
    optimize = pytest.importorskip("scipy.optimize")
    case = random_case(seed)
    matrix = [coefficients for coefficients, _, _ in case.rows]
    lo = [rhs if sense in ">=" else -math.inf for _, sense, rhs in case.rows]
    hi = [rhs if sense in "<=" else math.inf for _, sense, rhs in case.rows]
    constraints = optimize.LinearConstraint(matrix, lo, hi)
    bounds = optimize.Bounds(case.lower, case.upper)
    integrality = [0 if vtype == "C" else 1 for vtype in case.vtypes]
    sign = -1.0 if case.maximize else 1.0
    costs = [sign * c for c in case.costs]

    def solve(objective: list[float], integer: list[int]):
        return optimize.milp(objective, constraints=constraints, bounds=bounds, integrality=integer,
                             options={"mip_rel_gap": 0})

    if solve([0.0] * len(costs), integrality).status == 2:
        return INFEASIBLE, None
    if solve(costs, [0] * len(costs)).status in (3, 4):
        return UNBOUNDED, None
    result = solve(costs, integrality)
    assert result.status == 0, result.message
    return OPTIMAL, sign * result.fun + case.constant


def test_random_cases_cover_every_outcome() -> None:
    outcomes = [reference(seed)[0] for seed in range(CASES)]
    for status in (OPTIMAL, INFEASIBLE, UNBOUNDED):
        assert outcomes.count(status) >= CASES // 10, (status, outcomes.count(status))
    is_mip = [any(v != "C" for v in random_case(seed).vtypes) for seed in range(CASES)]
    assert sum(is_mip) >= CASES // 2
    # Unbounded MIPs, which HiGHS alone leaves "infeasible or unbounded".
    assert sum(mip and outcome == UNBOUNDED for mip, outcome in zip(is_mip, outcomes)) >= CASES // 20


def solve_case(case: Case, solver_path: str) -> tuple[int, velarix_gurobi.Model, list[int]]:
    model = velarix_gurobi.Model(dll_path=solver_path)
    model.set_optimizer_attr("Silent", True)
    for name, value in AGREEMENT_PARAMETERS.items():
        model.set_optimizer_attr(name, value)
    ids = model.add_variables(len(case.costs), vtypes=case.vtypes, lbs=case.lower, ubs=case.upper)
    model.add_constraints(
        [ids for _ in case.rows], [coefficients for coefficients, _, _ in case.rows], [0.0] * len(case.rows),
        [sense for _, sense, _ in case.rows], [rhs for _, _, rhs in case.rows],
    )
    model.set_objective(ids, case.costs, case.constant, MAXIMIZE if case.maximize else MINIMIZE)
    return model.optimize(), model, ids


@pytest.mark.parametrize("seed", range(CASES))
def test_random_case_agrees_with_scipy(seed: int, solver_path: str) -> None:
    case = random_case(seed)
    expected, expected_value = reference(seed)
    status, model, ids = solve_case(case, solver_path)
    if expected == OPTIMAL:
        assert status == OPTIMAL, case
        assert model.get_objective_value() == pytest.approx(expected_value, rel=1e-6, abs=1e-6), case
        x = [model.get_var_value(i) for i in ids]
        check_solution(case, x, model.get_objective_value())
    else:
        assert status == expected, case
        assert model.get_objective_value() is None


# Models that HiGHS 1.15.1 solved wrongly while calling its answer optimal, with
# the optimum Gurobi and HiGHS 1.16.1 agree on (scipy's own HiGHS misses the
# first), solved with the same parameters as the random models.
REGRESSIONS = Path(__file__).resolve().parent / "regressions"
REGRESSION_OPTIMA = {"mip-presolve": -340.67758, "mip-tight-tolerance": -338.5766546418}


def mps_case(path: Path) -> Case:
    mps = example("mps_model")
    problem = mps.read_mps(path)
    position = {row.name: i for i, row in enumerate(problem.rows)}
    dense = [[0.0] * len(problem.columns) for _ in problem.rows]
    for j, column in enumerate(problem.columns):
        for row, value in column.entries.items():
            dense[position[row]][j] = value
    columns = problem.columns
    return Case(
        costs=[c.cost for c in columns], constant=problem.objective_constant, maximize=problem.maximize,
        rows=[(dense[position[name]], sense, rhs) for name, sense, rhs in mps.row_constraints(problem)],
        lower=[c.lower for c in columns], upper=[c.upper for c in columns],
        vtypes=["I" if c.integer else "C" for c in columns],
    )


@pytest.mark.parametrize("name", REGRESSION_OPTIMA)
def test_regression_model_agrees(name: str, solver_path: str) -> None:
    case = mps_case(REGRESSIONS / f"{name}.mps")
    status, model, ids = solve_case(case, solver_path)
    assert status == OPTIMAL
    assert model.get_objective_value() == pytest.approx(REGRESSION_OPTIMA[name], rel=1e-7)
    check_solution(case, [model.get_var_value(i) for i in ids], model.get_objective_value())


def check_solution(case: Case, x: list[float | None], value: float) -> None:
    """The reported point is feasible, whole where it must be, and has the reported value."""
    assert all(v is not None for v in x)
    tolerance = 1e-6
    for j, v in enumerate(x):
        assert case.lower[j] - tolerance <= v <= case.upper[j] + tolerance, (j, v)
        if case.vtypes[j] != "C":
            assert abs(v - round(v)) <= 1e-5, (j, v)
    for coefficients, sense, rhs in case.rows:
        activity = sum(a * v for a, v in zip(coefficients, x))
        if sense in "<=":
            assert activity <= rhs + tolerance, (coefficients, sense, rhs, activity)
        if sense in ">=":
            assert activity >= rhs - tolerance, (coefficients, sense, rhs, activity)
    assert sum(c * v for c, v in zip(case.costs, x)) + case.constant == pytest.approx(value, abs=1e-6)
