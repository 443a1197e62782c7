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
from solver_contract import ERROR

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
            assert refused.code == ERROR.UNKNOWN_PARAMETER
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


def grb_set(engine_model: Any, name: str, value: object) -> int:
    try:
        engine_model.setParam(name, value)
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
    # HiGHS's presolve finds the ray; its simplex, without presolve, stops "optimal" at x = -1e-20.
    "unbounded LP behind a row of 1e20, DualReductions 0": Case([(-10, INF, "C", -6)], [([0], [1e20], ">", -1)],
                                                                params={"DualReductions": 0}, status_only=True),
    "infeasible LP, DualReductions 0": Case([(0, 10, "C", 1)], [([0], [1], ">", 2), ([0], [1], "<", 1)],
                                            params={"DualReductions": 0}),
    "infeasible MIP": Case([(0, 10, "I", 1)], [([0], [1], ">", 0.5), ([0], [1], "<", 0.7)]),
    "MIP, time limit 0": knapsack("I", 1, {"TimeLimit": 0.0}),
    "LP, time limit 0": knapsack("C", 1, {"TimeLimit": 0.0}),
    "LP, iteration limit 0": knapsack("C", 2, {"IterationLimit": 0.0, "Presolve": 0}, unique_x=False),
    "MIP knapsack": knapsack("I", 3, {}, unique_x=False),
    # A MIP's node LPs count too; Gurobi may find an incumbent before its first iteration, HiGHS may not.
    "MIP, iteration limit 0": dataclasses.replace(knapsack("I", 3, {"IterationLimit": 0.0}), status_only=True),
    "MIP, iteration limit 5": dataclasses.replace(knapsack("I", 3, {"IterationLimit": 5.0}), status_only=True),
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
    "lb = ub = 1e100, DualReductions 0": Case([(1e100, 1e100, "C", 3)], sense=-1, params={"DualReductions": 0}),
    "lb = ub = -1e100, DualReductions 0": Case([(-1e100, -1e100, "C", 1)], params={"DualReductions": 0}),
    "semi, lb > ub": Case([(5, 3, "S", 1)], sense=-1),
    "semi-integer, lb > ub": Case([(5, 3, "N", -1)]),
    "semi, wholly negative, infinite lb": Case([(-INF, -2, "S", 1)], [([0], [1], ">", -7.5)]),
    "semi, unbounded through its infinite end": Case([(2, INF, "S", -1)], status_only=True),
    # HiGHS's simplex fails on the relaxation with this cost, and its MIP stops at x = 3.
    "semi, unbounded through its infinite end, cost 1e20": Case([(3, INF, "S", 1e20)], [([0], [-2], "<", 6)], -1,
                                                                status_only=True),
    # HiGHS's MIP stops at x = 3 once the cap is raised to 1e9.
    "semi, infinite ub, cost 1e20, held by a row": Case([(3, INF, "S", 1e20)], [([0], [1], "<", 1e10)], -1),
    # HiGHS takes the switch of x at 5e-7 for 0 (within its integrality
    # tolerance), which lets x stop at 0.5: solved again at the least IntFeasTol.
    "semi, its switch left within IntFeasTol of 0": Case([(10, 1e6, "S", 1)], [([0], [1], ">", 0.5)],
                                                         params={"Presolve": 0}),
    "semi beside a costly column, its switch left within IntFeasTol of 0": Case(
        [(10, 1e6, "S", 1), (0, INF, "C", 100)], [([0, 1], [1, 1], ">", 0.5)]),
    # HiGHS fails on these models rather than finding them infeasible.
    "infeasible LP, infinite objective coefficient": Case([(0, 1, "C", INF), (0, 1, "C", 1)],
                                                          [([0, 1], [1, 1], ">", 3)]),
    "infeasible MIP, infinite objective coefficient": Case([(0, 1, "I", INF), (0, 1, "C", 1)],
                                                           [([0, 1], [1, 1], ">", 3)]),
    "LP, cutoff not met": Case([(0, 10, "C", 1), (0, 10, "C", 2)], [([0, 1], [1, 1], "<", 7.5)], -1,
                               params={"Cutoff": 20.0}),
    "LP, cutoff met exactly": Case([(0, 10, "C", 1), (0, 10, "C", 2)], [([0, 1], [1, 1], "<", 7.5)], -1,
                                   params={"Cutoff": 15.0}),
    "MIP, cutoff not met": knapsack("I", 3, {"Cutoff": 100.0}, unique_x=False),
    "MIP, BestObjStop reached": dataclasses.replace(knapsack("I", 3, {"BestObjStop": 10.0}), same_values=False),
    "MIP, BestObjStop not reached": knapsack("I", 3, {"BestObjStop": 100.0}, unique_x=False),
    "MIP, BestBdStop reached": dataclasses.replace(knapsack("I", 3, {"BestBdStop": 100.0}), same_values=False),
    "LP, BestBdStop has no effect": knapsack("C", 4, {"BestBdStop": 100.0}),
    # Bounds HiGHS refuses or reads as infinite, which Gurobi keeps.
    "lb = +inf in a row": Case([(0, 10, "C", 1), (INF, INF, "C", 0)], [([0, 1], [1, 1], ">", 1), ([0], [1], ">", 3)]),
    "lb = ub = +inf, cost pulls": Case([(INF, INF, "C", -1), (0, 1, "C", 1)]),
    "lb = ub = +inf, cost pulls, DualReductions 0": Case([(INF, INF, "C", -1)], params={"DualReductions": 0}),
    "lb = ub = -inf, cost pulls, maximising": Case([(-INF, -INF, "I", -1)], sense=-1),
    "lb = ub = -inf, no cost": Case([(-INF, -INF, "C", 0), (0, 1, "C", 1)]),
    "lb = +inf, ub finite": Case([(INF, 5, "C", 1)]),
    "ub = -inf": Case([(0, -INF, "C", -1)]),
    "semi, lb = ub = +inf": Case([(INF, INF, "S", 1), (0, 1, "C", 1)]),
    "semi-integer, lb 5 and ub = -inf": Case([(5, -INF, "N", -1)]),
    "lb 1e25 is finite": Case([(1e25, INF, "C", 0)]),
    "ub -1e20 is finite": Case([(-INF, -1e20, "C", 0)]),
    "right-hand side 1e25 is finite": Case([(0, INF, "C", 1)], [([0], [1], ">", 1e25)]),
    # Coefficients HiGHS refuses (|a| >= 1e15) or drops (|a| <= 1e-9).
    "coefficient 1e15": Case([(0, 10, "C", -1), (0, 10, "C", -1)], [([0, 1], [1e15, 1], "<", 5)]),
    "coefficient 1e16": Case([(0, 10, "C", 1)], [([0], [1e16], ">", 5e16)]),
    "coefficient 1e-10": Case([(0, 100, "C", 1)], [([0], [1e-10], "<", 1e-9)], -1),
    "coefficient 2e-12": Case([(0, 100, "C", 1)], [([0], [2e-12], "<", 2e-11)], -1),
    # Objective coefficients from 1e20, which Gurobi keeps finite up to 1e100, as far as the engine
    # takes them (1e25; beyond, 10003: test_engine_value_range.py).
    "objective coefficient 1e20, maximising": Case([(0, 1, "C", 1e20), (-1, 1, "C", 1)], sense=-1),
    "objective coefficient -1e25": Case([(0, 1, "C", -1e25), (-1, 1, "C", 1)]),
    "objective coefficient 1e25, free column": Case([(-INF, INF, "C", 1e25)], [([0], [1], ">", 1)]),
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
        assert refused.code == ERROR.DATA_NOT_AVAILABLE
    except (gp.GurobiError, AttributeError):
        pass
    return None


def same(a: float | None, b: float | None) -> bool:
    if a is None or b is None:
        return a is b
    return a == b or math.isclose(a, b, rel_tol=1e-6, abs_tol=1e-6)


@pytest.mark.parametrize("name", CASES)
def test_small_models_agree(grb_model: Any, engine_model: Model, name: str) -> None:
    case = CASES[name]
    xs = build_grb(grb_model, case)
    build_engine(engine_model, case)
    grb_model.update()
    engine_model.update()
    for i, x in enumerate(xs):  # bounds as stored
        assert (engine_model.element("LB", i), engine_model.element("UB", i)) == (x.LB, x.UB)
    grb_model.optimize()
    engine_model.optimize()
    theirs = [grb_model.Status, grb_model.SolCount > 0, read(lambda: grb_model.ObjVal)]
    ours = [engine_model.int_attr("Status"), engine_model.int_attr("SolCount") > 0,
            read(lambda: engine_model.dbl_attr("ObjVal"))]
    if xs and case.unique_x:
        theirs.append(read(lambda: xs[0].X))
        ours.append(read(lambda: engine_model.element("X", 0)))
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
def test_refused_input_gives_gurobis_code(grb_model: Any, engine_model: Model, name: str) -> None:
    grb_call, engine_call = INPUT_ERRORS[name]
    x = grb_model.addVar()
    grb_model.update()
    ok(engine_model.add_vars(1))
    with pytest.raises(gp.GurobiError) as refused:
        grb_call(grb_model, x)
        grb_model.update()
    assert engine_call(engine_model) == refused.value.errno


def test_status_and_error_constants(lib: C.CDLL) -> None:
    # The codes the engine's tests rely on are Gurobi's own.
    assert (GRB.OPTIMAL, GRB.INFEASIBLE, GRB.INF_OR_UNBD, GRB.UNBOUNDED) == (2, 3, 4, 5)
    assert (GRB.ITERATION_LIMIT, GRB.NODE_LIMIT, GRB.TIME_LIMIT, GRB.SOLUTION_LIMIT) == (7, 8, 9, 10)
    assert (GRB.INTERRUPTED, GRB.SUBOPTIMAL, GRB.LOADED) == (11, 13, 1)
    # Every error code of the contract is Gurobi's number for it; the contract's
    # name differs from Gurobi's in two cases.
    gurobi_name = {"CALLBACK_ERROR": "CALLBACK", "IIS_FEASIBLE": "IIS_NOT_INFEASIBLE"}
    assert {code.name: int(getattr(GRB.Error, gurobi_name.get(code.name, code.name))) for code in ERROR} == \
        {code.name: int(code) for code in ERROR}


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


def engine_str(m: Model, name: str) -> str:
    value = C.c_char_p()
    ok(m.lib.GRBgetstrattr(m.handle, name.encode(), C.byref(value)))
    return (value.value or b"").decode()


def test_reads_before_an_update_see_the_old_values(grb_model: Any, engine_model: Model) -> None:
    # Gurobi's lazy update: a change shows only after the next update.
    x = grb_model.addVar(lb=1, ub=5, obj=2)
    grb_model.ModelName = "before"
    ok(engine_model.add_vars(1, lb=[1], ub=[5], obj=[2]))
    ok(engine_model.lib.GRBsetstrattr(engine_model.handle, b"ModelName", b"before"))
    grb_model.update()
    engine_model.update()

    def both() -> list[tuple[object, object]]:
        ours = [engine_model.element(a, 0) for a in ("LB", "UB", "Obj")]
        ours += [engine_model.dbl_attr("ObjCon"), engine_model.int_attr("ModelSense"), engine_str(engine_model, "ModelName")]
        theirs = [x.LB, x.UB, x.Obj, grb_model.ObjCon, grb_model.ModelSense, grb_model.ModelName]
        return list(zip(ours, theirs))

    for attr, value in (("LB", 2.0), ("UB", 4.0), ("Obj", 3.0)):
        setattr(x, attr, value)
        ok(engine_model.lib.GRBsetdblattrelement(engine_model.handle, attr.encode(), 0, value))
    grb_model.ObjCon, grb_model.ModelSense, grb_model.ModelName = 7.0, -1, "after"
    ok(engine_model.lib.GRBsetdblattr(engine_model.handle, b"ObjCon", 7.0))
    ok(engine_model.lib.GRBsetintattr(engine_model.handle, b"ModelSense", -1))
    ok(engine_model.lib.GRBsetstrattr(engine_model.handle, b"ModelName", b"after"))
    before = both()
    assert all(ours == theirs for ours, theirs in before), before
    assert [ours for ours, _ in before] == [1.0, 5.0, 2.0, 0.0, 1, "before"]
    grb_model.update()
    engine_model.update()
    after = both()
    assert all(ours == theirs for ours, theirs in after), after
    assert [ours for ours, _ in after] == [2.0, 4.0, 3.0, 7.0, -1, "after"]


@pytest.mark.parametrize("start", [1, -1])
def test_model_sense_takes_any_integer(grb_model: Any, engine_model: Model, start: int) -> None:
    x = grb_model.addVar(ub=3, obj=1)
    ok(engine_model.add_vars(1, ub=[3], obj=[1]))
    for value in (0, 2, -5):
        grb_model.ModelSense = start
        ok(engine_model.lib.GRBsetintattr(engine_model.handle, b"ModelSense", start))
        grb_model.update()
        engine_model.update()
        grb_model.setAttr("ModelSense", value)
        ok(engine_model.lib.GRBsetintattr(engine_model.handle, b"ModelSense", value))
        grb_model.update()
        grb_model.optimize()
        assert engine_model.optimize() == grb_model.Status
        assert (engine_model.int_attr("ModelSense"), engine_model.element("X", 0)) == (grb_model.ModelSense, x.X), value


def test_bounds_set_after_creation_are_stored_as_given(grb_model: Any, engine_model: Model) -> None:
    # Rounding and clamping apply to a new column's bounds only; the solve
    # still keeps integer columns whole and binary ones in {0, 1}.
    grb_vars = [grb_model.addVar(vtype=t, obj=-1, ub=3) for t in "BII"]
    ok(engine_model.add_vars(3, vtype="BII", obj=[-1] * 3, ub=[3] * 3))
    grb_model.update()
    engine_model.update()
    new_bounds = [(-1.0, 2.5), (0.3, 7.6), (2.5, 2.9)]
    for j, (lb, ub) in enumerate(new_bounds):
        grb_vars[j].LB, grb_vars[j].UB = lb, ub
        ok(engine_model.lib.GRBsetdblattrelement(engine_model.handle, b"LB", j, lb))
        ok(engine_model.lib.GRBsetdblattrelement(engine_model.handle, b"UB", j, ub))
    grb_model.update()
    engine_model.update()
    assert [(engine_model.element("LB", j), engine_model.element("UB", j)) for j in range(3)] == new_bounds
    grb_model.optimize()
    assert engine_model.optimize() == grb_model.Status == 3  # no whole number in [2.5, 2.9]
    grb_vars[2].LB = grb_vars[2].UB = 2.0
    ok(engine_model.lib.GRBsetdblattrelement(engine_model.handle, b"LB", 2, 2.0))
    ok(engine_model.lib.GRBsetdblattrelement(engine_model.handle, b"UB", 2, 2.0))
    grb_model.optimize()
    assert engine_model.optimize() == grb_model.Status == 2
    assert engine_model.array("X", 3) == [v.X for v in grb_vars] == [1.0, 7.0, 2.0]


@pytest.mark.parametrize("solved", [False, True])
def test_x_of_a_pending_column_is_out_of_range(grb_model: Any, engine_model: Model, solved: bool) -> None:
    grb_model.addVar(ub=1)
    ok(engine_model.add_vars(1, ub=[1]))
    if solved:
        grb_model.optimize()
        engine_model.optimize()
    pending = grb_model.addVar()
    ok(engine_model.add_vars(1))
    with pytest.raises(gp.GurobiError) as refused:
        grb_model.getAttr("X", [pending])
    value = C.c_double()
    code = engine_model.lib.GRBgetdblattrelement(engine_model.handle, b"X", 1, C.byref(value))
    assert code == refused.value.errno == ERROR.INDEX_OUT_OF_RANGE


def test_model_name_over_255_characters_is_refused(grb_model: Any, engine_model: Model) -> None:
    # gurobipy passes the library's refusal on as an AttributeError whose
    # message is that of error 10003 for a long variable name.
    with pytest.raises(AttributeError, match="Name too long"):
        grb_model.ModelName = "m" * 256
    with pytest.raises(gp.GurobiError, match="Name too long") as long_var_name:
        grb_model.addVar(name="v" * 256)
        grb_model.update()
    assert long_var_name.value.errno == ERROR.INVALID_ARGUMENT
    assert engine_model.lib.GRBsetstrattr(engine_model.handle, b"ModelName", b"m" * 256) == ERROR.INVALID_ARGUMENT
    grb_model.ModelName = "m" * 255
    ok(engine_model.lib.GRBsetstrattr(engine_model.handle, b"ModelName", b"m" * 255))
    grb_model.update()
    engine_model.update()
    assert engine_str(engine_model, "ModelName") == grb_model.ModelName
