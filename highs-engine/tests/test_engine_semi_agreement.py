"""Semi-continuous (S) and semi-integer (N) columns beside gurobipy: seeded
random small models, with semi ranges of every shape (holding 0, wholly
positive or negative, infinite at one end, large, lb > ub), must get Gurobi's
status and objective value."""

from __future__ import annotations

import random
from collections.abc import Iterator
from typing import Any

import pytest
from engine_driver import INF, Env, Model
from test_engine_fidelity import Case, build_engine, build_grb, read, same

gp = pytest.importorskip("gurobipy")

CASES = 320


def semi_range(rng: random.Random) -> tuple[float, float]:
    shape = rng.randrange(7)
    low = float(rng.randint(1, 6))
    if shape == 0:
        return low, low + rng.randint(0, 6)  # wholly positive
    if shape == 1:
        return low, INF
    if shape == 2:
        return -low - rng.randint(0, 6), -low  # wholly negative
    if shape == 3:
        return -INF, -low
    if shape == 4:
        return float(rng.randint(-4, 0)), float(rng.randint(0, 6))  # holds 0
    if shape == 5:
        return low + rng.randint(1, 4), low  # lb > ub: only 0 is left
    return rng.choice([(5e4, 1e6), (2e5, INF), (1e4, 3e5)])  # large


def random_case(seed: int) -> Case:
    rng = random.Random(seed)
    columns = []
    for _ in range(rng.randint(1, 5)):
        vtype = rng.choice("SSNNCI")
        if vtype in "SN":
            lb, ub = semi_range(rng)
        else:
            lb = float(rng.randint(-4, 2)) if rng.random() < 0.7 else -INF
            ub = float(rng.randint(-2, 6)) if rng.random() < 0.7 else INF
        columns.append((lb, ub, vtype, float(rng.randint(-5, 5))))
    rows = []
    for _ in range(rng.randint(0, 4)):
        ind = sorted(rng.sample(range(len(columns)), rng.randint(1, len(columns))))
        rows.append((ind, [float(rng.choice([-3, -2, -1, 1, 2, 3])) for _ in ind], rng.choice("<>="),
                     float(rng.randint(-12, 12))))
    return Case(columns, rows, sense=rng.choice([1, -1]), params={"DualReductions": 0, "MIPGap": 0.0})


@pytest.fixture(scope="module")
def grb_env() -> Iterator[Any]:
    env = gp.Env(params={"OutputFlag": 0})
    yield env
    env.dispose()


# Seeds past CASES that found a fault stay in the run: 324 and 1092 (a capped column at its cap in an
# unbounded model ended with 12), 821 and 1248 (an infeasible model whose hull HiGHS left undecided gave 4).
@pytest.mark.parametrize("seed", [*range(CASES), 324, 821, 1092, 1248])
def test_semi_model_agrees_with_gurobi(grb_env: Any, env: Env, seed: int) -> None:
    case = random_case(seed)
    with gp.Model(env=grb_env) as theirs:
        build_grb(theirs, case)
        theirs.optimize()
        expected = (theirs.Status, read(lambda: theirs.ObjVal))
    model = Model(env.lib, env)
    try:
        build_engine(model, case)
        model.optimize()
        got = (model.int_attr("Status"), read(lambda: model.dbl_attr("ObjVal")))
    finally:
        model.free()
    # Gurobi may hold an incumbent of its own choosing in an unbounded model:
    # values are compared at an optimum.
    assert got[0] == expected[0], (got, expected, case)
    assert expected[0] != 2 or same(got[1], expected[1]), (got, expected, case)
