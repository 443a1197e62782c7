"""The engine beside gurobipy, Gurobi's own package run as a black box: the same
parameters, inputs and small models must give the same codes, statuses and values."""

from __future__ import annotations

import ctypes as C
import dataclasses
import math
from collections.abc import Callable, Iterator
from dataclasses import dataclass, field
from typing import Any

import pytest
from engine_driver import INF, Env, Model, SolverError, ok

gp = pytest.importorskip("gurobipy")
GRB = gp.GRB

# Every parameter Gurobi knows.
PARAMETERS = sorted(name for name in dir(GRB.Param) if not name.startswith("_"))


@pytest.fixture(scope="module")
def grb_env() -> Iterator[Any]:
    env = gp.Env(params={"OutputFlag": 0})
    yield env
    env.dispose()


@pytest.fixture
def grb_model(grb_env: Any) -> Iterator[Any]:
    m = gp.Model(env=grb_env)
    yield m
    m.dispose()


def engine_param(env: Env, name: str) -> tuple[type, object]:
    for kind, getter in ((int, env.get_int), (float, env.get_dbl), (str, env.get_str)):
        try:
            return kind, getter(name)
        except SolverError as refused:
            assert refused.code == 10007
    raise AssertionError(f"{name} is no parameter of the engine")


def probes(kind: type, low: float, high: float) -> list[float]:
    """Values at and beyond a range's ends, and the special doubles."""
    if kind is int:
        return [int(low), int(high), int(low) - 1, min(int(high) + 1, 2**31 - 1)]
    values = [low, high, -1.0, float("nan"), 1e100, -INF]
    values += [low / 10 if low > 0 else low - 1]
    if high < INF:
        values.append(high * 10)
    return values


def grb_set(model: Any, name: str, value: object) -> int:
    try:
        model.setParam(name, value)
        return 0
    except gp.GurobiError as refused:
        return refused.errno


@pytest.mark.parametrize("name", PARAMETERS)
def test_parameter_kind_default_and_range(grb_model: Any, env: Env, name: str) -> None:
    _, kind, _, low, high, default = grb_model.getParamInfo(name)
    assert engine_param(env, name) == (kind, default)
    if kind is str:
        return
    for value in probes(kind, low, high):
        code = env.set(name, kind(value) if kind is int else float(value))
        assert code == grb_set(grb_model, name, value), value
        assert engine_param(env, name)[1] == grb_model.getParamInfo(name)[2], value
    assert engine_param(env, name.lower()) == (kind, grb_model.getParamInfo(name.lower())[2])


# Small models, written once as data and built in both.
@dataclass
class Case:
    vars: list[tuple[float, float, str, float]]  # lb, ub, type, objective
    rows: list[tuple[list[int], list[float], str, float]] = field(default_factory=list)
    sense: int = 1
    constant: float = 0.0
    params: dict[str, object] = field(default_factory=dict)
    unique_x: bool = True  # False where solvers may stop at different points
    status_only: bool = False  # where Gurobi's incumbent is its own choice
    same_values: bool = True  # False where only status and SolCount are Gurobi's; values are the solver's own


def knapsack_rows(n: int, seed: int) -> list[tuple[list[int], list[float], str, float]]:
    import random

    rnd = random.Random(seed)
    return [(list(range(n)), [float(rnd.randint(1, 9)) for _ in range(n)], "<", float(rnd.randint(50, 90)))
            for _ in range(20)]


def knapsack(vtype: str, seed: int, params: dict[str, object], unique_x: bool = True) -> Case:
    import random

    rnd = random.Random(seed + 100)
    return Case([(0.0, 10.0, vtype, float(rnd.randint(1, 9))) for _ in range(30)], knapsack_rows(30, seed), -1,
                params=params, unique_x=unique_x)


UNBOUNDED = ([0, 1], [1.0, -1.0], "<", 1.0)
CASES = {
    "LP optimum": Case([(0, 10, "C", 1), (0, 10, "C", 2)], [([0, 1], [1, 1], "<", 7.5)], -1),
    "MIP optimum": Case([(0, 10, "I", 1), (0, 10, "I", 2)], [([0, 1], [1, 1], "<", 7.5)], -1),
    "column named twice": Case([(0, 10, "C", 1)], [([0, 0], [1, 2], "<", 6)], -1),
    "x - x": Case([(0, 10, "C", 1)], [([0, 0], [1, -1], "<", -1)], -1),
    "lb > ub": Case([(3, 1, "C", 1)]),
    "x >= inf": Case([(0, 10, "C", 1)], [([0], [1], ">", INF)]),
    "x <= 1e100": Case([(0, 10, "C", 1)], [([0], [1], "<", 1e100)], -1),
    "only a constant": Case([], constant=4.5),
    "infinite constant": Case([(0, 1, "C", 1)], constant=INF, sense=-1),
    "constant -1e100": Case([(0, 1, "C", 1)], constant=-1e100),
    "infinite objective coefficient": Case([(0, 1, "C", INF), (0, 1, "C", 1)]),
    "objective coefficient 1e100": Case([(0, 1, "C", 1e100), (0, 1, "C", 1)], sense=-1),
    "binary bounds": Case([(-1, 2, "B", 1), (0.5, 0.7, "B", 1)], sense=-1, params={"DualReductions": 0}),
    "integer rounding": Case([(2.00001, 3.99999, "I", 1), (1.5, 2.00002, "I", 1)], sense=-1),
    "semi, range holds 0": Case([(-3, 5, "S", 1)]),
    "semi, wholly negative": Case([(-5, -2, "S", 1)], [([0], [1], "<", -1)], -1),
    "semi, infinite ub": Case([(2, INF, "S", 1)], [([0], [1], ">", 0.5)]),
    "semi-integer": Case([(2.5, 7.5, "N", 1)], sense=-1),
    "unbounded LP": Case([(0, INF, "C", 1)] * 2, [UNBOUNDED], -1),
    "unbounded LP, presolve off": Case([(0, INF, "C", 1)] * 2, [UNBOUNDED], -1, params={"Presolve": 0}),
    "unbounded LP, DualReductions 0": Case([(0, INF, "C", 1)] * 2, [UNBOUNDED], -1, params={"DualReductions": 0}),
    "unbounded MIP": Case([(0, INF, "I", 1)] * 2, [UNBOUNDED], -1, status_only=True),
    "infeasible LP, DualReductions 0": Case([(0, 10, "C", 1)], [([0], [1], ">", 2), ([0], [1], "<", 1)],
                                            params={"DualReductions": 0}),
    "infeasible MIP": Case([(0, 10, "I", 1)], [([0], [1], ">", 0.5), ([0], [1], "<", 0.7)]),
    "MIP, time limit 0": knapsack("I", 1, {"TimeLimit": 0.0}),
    "LP, time limit 0": knapsack("C", 1, {"TimeLimit": 0.0}),
    "LP, iteration limit 0": knapsack("C", 2, {"IterationLimit": 0.0, "Presolve": 0}, unique_x=False),
    "MIP knapsack": knapsack("I", 3, {}, unique_x=False),
    "LP knapsack": knapsack("C", 4, {}),
    # Where HiGHS answers otherwise than Gurobi.
    "unbounded MIP, reduced": Case(
        [(0, INF, "C", 0)] * 3 + [(-6, INF, "I", 0)] + [(0, INF, "C", 0)] * 2 + [(-INF, INF, "C", 4.08)]
        + [(0, INF, "C", 0)] * 2,
        [([3, 0, 5, 4, 1, 8, 2, 7], [-9, -5, -7, -1, -9, -4, 7, 4], "=", -79.376)],
        params={"DualReductions": 0}, status_only=True),
    # Gurobi says 4 here by default; the engine settles every MIP.
    "unbounded MIP, fractional start": Case([(0, INF, "I", -1), (0, INF, "C", 0)], [([0, 1], [1, -2], "=", 0.5)],
                                            params={"DualReductions": 0}, status_only=True),
    "infeasible LP, presolve off": Case([(0, 10, "C", 1)], [([0], [1], ">", 2), ([0], [1], "<", 1)],
                                        params={"Presolve": 0}),
    "MIP, node limit 0": dataclasses.replace(knapsack("I", 3, {"NodeLimit": 0.0}), same_values=False),
    "semi, infinite ub, no cost": Case([(2, INF, "S", 0), (0, INF, "C", 1)], [([0, 1], [1, 1], ">", 3)],
                                       unique_x=False),
    "semi, large range": Case([(5e4, 1e6, "S", 0), (0, INF, "C", 1)], [([0, 1], [1, 1], ">", 6e4)], unique_x=False),
    "semi, large range, maximised": Case([(5e4, 1e6, "S", 1)], [([0], [1], "<", 7e5)], -1),
    "semi, lb > ub": Case([(5, 3, "S", 1)], sense=-1),
    "semi-integer, lb > ub": Case([(5, 3, "N", -1)]),
    "semi, wholly negative, infinite lb": Case([(-INF, -2, "S", 1)], [([0], [1], ">", -7.5)]),
    "semi, unbounded through its infinite end": Case([(2, INF, "S", -1)], status_only=True),
    "LP, cutoff not met": Case([(0, 10, "C", 1), (0, 10, "C", 2)], [([0, 1], [1, 1], "<", 7.5)], -1,
                               params={"Cutoff": 20.0}),
    "LP, cutoff met exactly": Case([(0, 10, "C", 1), (0, 10, "C", 2)], [([0, 1], [1, 1], "<", 7.5)], -1,
                                   params={"Cutoff": 15.0}),
    "MIP, cutoff not met": knapsack("I", 3, {"Cutoff": 100.0}, unique_x=False),
    "MIP, BestObjStop reached": dataclasses.replace(knapsack("I", 3, {"BestObjStop": 10.0}), same_values=False),
    "MIP, BestObjStop not reached": knapsack("I", 3, {"BestObjStop": 100.0}, unique_x=False),
    "MIP, BestBdStop reached": dataclasses.replace(knapsack("I", 3, {"BestBdStop": 100.0}), same_values=False),
    "LP, BestBdStop has no effect": knapsack("C", 4, {"BestBdStop": 100.0}),
}


def build_grb(m: Any, case: Case) -> list[Any]:
    xs = [m.addVar(lb=lb, ub=ub, vtype=t, obj=c) for lb, ub, t, c in case.vars]
    for ind, val, sense, rhs in case.rows:
        m.addLConstr(gp.LinExpr(val, [xs[i] for i in ind]), sense, rhs)
    m.ModelSense = case.sense
    m.ObjCon = case.constant
    for name, value in case.params.items():
        m.setParam(name, value)
    return xs


def build_engine(m: Model, case: Case) -> None:
    if case.vars:
        lb, ub, types, obj = zip(*case.vars)
        ok(m.add_vars(len(case.vars), lb=lb, ub=ub, vtype="".join(types), obj=obj))
    for ind, val, sense, rhs in case.rows:
        ok(m.add_constr(ind, val, sense, rhs))
    ok(m.lib.GRBsetintattr(m.handle, b"ModelSense", case.sense))
    ok(m.lib.GRBsetdblattr(m.handle, b"ObjCon", case.constant))
    for name, value in case.params.items():
        ok(m.env.set(name, value))


def read(get: Callable[[], float]) -> float | None:
    """A value, or None where it is not available."""
    try:
        return get()
    except SolverError as refused:
        assert refused.code == 10005
    except (gp.GurobiError, AttributeError):
        pass
    return None


def same(a: float | None, b: float | None) -> bool:
    if a is None or b is None:
        return a is b
    return a == b or math.isclose(a, b, rel_tol=1e-6, abs_tol=1e-6)


@pytest.mark.parametrize("name", CASES)
def test_small_models_agree(grb_model: Any, model: Model, name: str) -> None:
    case = CASES[name]
    xs = build_grb(grb_model, case)
    build_engine(model, case)
    grb_model.update()
    model.update()
    for i, x in enumerate(xs):  # bounds as stored
        assert (model.element("LB", i), model.element("UB", i)) == (x.LB, x.UB)
    grb_model.optimize()
    model.optimize()
    theirs = [grb_model.Status, grb_model.SolCount > 0, read(lambda: grb_model.ObjVal)]
    ours = [model.int_attr("Status"), model.int_attr("SolCount") > 0, read(lambda: model.dbl_attr("ObjVal"))]
    if xs and case.unique_x:
        theirs.append(read(lambda: xs[0].X))
        ours.append(read(lambda: model.element("X", 0)))
    if case.status_only:
        assert ours[0] == theirs[0]
        return
    assert ours[:2] == theirs[:2]
    if not case.same_values:
        return
    assert all(same(a, b) for a, b in zip(ours[2:], theirs[2:])), (ours, theirs)


def build_in_parts(m: Model, case: Case) -> None:
    """build_engine with an update after each column and each row, so that
    HiGHS receives the model piece by piece rather than whole."""
    for lb, ub, vtype, obj in case.vars:
        ok(m.add_vars(1, lb=[lb], ub=[ub], vtype=vtype, obj=[obj]))
        m.update()
    for ind, val, sense, rhs in case.rows:
        ok(m.add_constr(ind, val, sense, rhs))
        m.update()
    build_engine(m, dataclasses.replace(case, vars=[], rows=[]))


# The first update hands HiGHS the whole model in one call; later updates add
# to it. Both ways must make the same model.
@pytest.mark.parametrize("name", CASES)
def test_one_update_and_many_make_the_same_model(lib: C.CDLL, env: Env, name: str) -> None:
    case = CASES[name]
    outcomes = []
    for build in (build_engine, build_in_parts):
        m = Model(lib, env)
        try:
            build(m, case)
            m.optimize()
            values = [read(lambda: m.dbl_attr("ObjVal"))]
            if case.vars and case.unique_x:
                values += [read(lambda k=k: m.element("X", k)) for k in range(len(case.vars))]
            outcomes.append(([m.int_attr(a) for a in ("Status", "NumVars", "NumConstrs", "NumNZs")], values))
        finally:
            m.free()
    (counts, values), (counts_in_parts, values_in_parts) = outcomes
    assert counts == counts_in_parts
    assert all(same(a, b) for a, b in zip(values, values_in_parts)), (values, values_in_parts)


# Refused input: Gurobi's code for each, as gurobipy passes it on from the library.
INPUT_ERRORS: dict[str, tuple[Callable[[Any, Any], object], Callable[[Model], int]]] = {
    "NaN coefficient": (lambda m, x: m.addLConstr(gp.LinExpr([math.nan], [x]), "<", 1),
                        lambda e: e.add_constr([0], [math.nan], "<", 1)),
    "infinite coefficient": (lambda m, x: m.addLConstr(gp.LinExpr([INF], [x]), "<", 1),
                             lambda e: e.add_constr([0], [INF], "<", 1)),
    "NaN lower bound": (lambda m, x: m.addVar(lb=math.nan), lambda e: e.add_vars(1, lb=[math.nan])),
    "unknown type letter": (lambda m, x: m.addVar(vtype="X"), lambda e: e.add_vars(1, vtype="X")),
    "name of 256 characters": (lambda m, x: m.addVar(name="x" * 256), lambda e: e.add_vars(1, names=["x" * 256])),
    "NaN objective": (lambda m, x: m.addVar(obj=math.nan), lambda e: e.add_vars(1, obj=[math.nan])),
    "unwritable log file": (lambda m, x: m.setParam("LogFile", "/nonexistent/dir/x.log"),
                            lambda e: e.env.set("LogFile", "/nonexistent/dir/x.log")),
    "value out of range": (lambda m, x: m.setParam("MIPGap", -1.0), lambda e: e.env.set("MIPGap", -1.0)),
}


@pytest.mark.parametrize("name", INPUT_ERRORS)
def test_refused_input_gives_gurobis_code(grb_model: Any, model: Model, name: str) -> None:
    grb_call, engine_call = INPUT_ERRORS[name]
    x = grb_model.addVar()
    grb_model.update()
    ok(model.add_vars(1))
    with pytest.raises(gp.GurobiError) as refused:
        grb_call(grb_model, x)
        grb_model.update()
    assert engine_call(model) == refused.value.errno


def test_status_and_error_constants(lib: C.CDLL) -> None:
    # The codes the engine's tests rely on are Gurobi's own.
    assert (GRB.OPTIMAL, GRB.INFEASIBLE, GRB.INF_OR_UNBD, GRB.UNBOUNDED) == (2, 3, 4, 5)
    assert (GRB.ITERATION_LIMIT, GRB.NODE_LIMIT, GRB.TIME_LIMIT, GRB.SOLUTION_LIMIT) == (7, 8, 9, 10)
    assert (GRB.INTERRUPTED, GRB.SUBOPTIMAL, GRB.LOADED) == (11, 13, 1)
    errors = GRB.Error
    assert (errors.NULL_ARGUMENT, errors.INVALID_ARGUMENT, errors.UNKNOWN_ATTRIBUTE) == (10002, 10003, 10004)
    assert (errors.DATA_NOT_AVAILABLE, errors.INDEX_OUT_OF_RANGE, errors.UNKNOWN_PARAMETER) == (10005, 10006, 10007)
    assert (errors.VALUE_OUT_OF_RANGE, errors.NO_LICENSE, errors.FILE_WRITE) == (10008, 10009, 10013)


def test_log_file_path_of_512_characters_or_more(grb_model: Any, env: Env, tmp_path: Any) -> None:
    folder = tmp_path.joinpath(*["d" * 60] * 5)
    folder.mkdir(parents=True)
    for length in (511, 512, 600):
        path = str(folder / ("f" * (length - len(str(folder)) - 1)))
        assert len(path) == length
        assert env.set("LogFile", path) == grb_set(grb_model, "LogFile", path) == 0
        # GRBgetstrparam's buffer holds 512 bytes: the path, cut to fit.
        assert env.get_str("LogFile") == path[:511]
    grb_set(grb_model, "LogFile", "")
