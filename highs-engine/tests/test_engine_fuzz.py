"""A structured fuzzer that reaches the engine: seeded programs of C calls build
valid models out of hostile values (±inf, NaN, 1e±20, 1e±15, 1e-10, lb > ub,
semi-continuous columns, repeated indices, empty rows) and change them between
solves. On small models every call's code and every solve's status and value
must be gurobipy's; on larger ones (the engine alone) every optimal point must
fit the model. Deterministic: the seeds are fixed, and a seed that once failed
stays in the run as a test of its own.
"""

from __future__ import annotations

import math
import random
from collections.abc import Callable, Iterator
from dataclasses import dataclass, field
from typing import Any

import pytest
from engine_driver import INF, Env, Model, SolverError

gp = pytest.importorskip("gurobipy")

NAN = math.nan
SMALL_PROGRAMS = 400
LARGE_PROGRAMS = 12
# Both solvers get these, so that statuses are settled and optima exact.
PARAMETERS = {"DualReductions": 0, "MIPGap": 0.0, "TimeLimit": 20.0}
LIMIT_STATUSES = {7, 8, 9, 10, 11}

HOSTILE = [INF, -INF, NAN, 1e20, -1e20, 1e15, -1e15, 1e-10, -1e-10, 1e100, -1e100]


def value(rng: random.Random, hostility: float, plain: Callable[[], float]) -> float:
    return rng.choice(HOSTILE) if rng.random() < hostility else plain()


@dataclass
class Program:
    """Calls as (name, arguments), run in order on both solvers."""

    calls: list[tuple[str, tuple]] = field(default_factory=list)


def random_program(seed: int, columns: int, rows: int, hostility: float) -> Program:
    rng = random.Random(seed)
    program = Program()
    n = 0

    def whole(low: int, high: int) -> Callable[[], float]:
        return lambda: float(rng.randint(low, high))

    def add_columns(count: int) -> None:
        nonlocal n
        for _ in range(count):
            vtype = rng.choice("CCCIBSN")
            lb = value(rng, hostility, whole(-5, 3))
            ub = lb + rng.randint(0, 8) if rng.random() < 0.8 else value(rng, hostility, whole(-3, 9))
            if rng.random() < 0.2:
                ub = INF
            program.calls.append(("add_var", (lb, ub, value(rng, hostility, whole(-6, 6)), vtype)))
            n += 1

    def add_rows(count: int) -> None:
        for _ in range(count):
            size = rng.choice([0, 1, 2, 3, n, n + 2]) if n else 0
            index = [rng.randrange(n) for _ in range(size)]  # repeats allowed
            coefficients = [value(rng, hostility / 2, whole(-4, 4)) for _ in index]
            program.calls.append(("add_constr", (index, coefficients, rng.choice("<>="),
                                                 value(rng, hostility, whole(-10, 12)))))

    add_columns(columns)
    add_rows(rows)
    program.calls.append(("set_int", ("ModelSense", rng.choice([1, -1]))))
    if rng.random() < 0.3:
        program.calls.append(("set_dbl", ("ObjCon", value(rng, hostility, whole(-3, 3)))))
    program.calls.append(("optimize", ()))
    for _ in range(rng.randint(0, 3)):  # changes between solves
        change = rng.randrange(4)
        if change == 0 and n:
            attribute = rng.choice(["LB", "UB", "Obj"])
            program.calls.append(("set_element", (attribute, rng.randrange(n), value(rng, hostility, whole(-4, 6)))))
        elif change == 1:
            add_rows(1)
        elif change == 2:
            add_columns(1)
            add_rows(1)
        else:
            program.calls.append(("set_int", ("ModelSense", rng.choice([1, -1]))))
        program.calls.append(("optimize", ()))
    return program


# The two sides. Each call returns 0 or the error code; a refused call ends the
# program, since Gurobi may keep half of a refused change until the next update.


class EngineSide:
    def __init__(self, model: Model) -> None:
        self.m = model
        self.columns: list[tuple[float, float, str]] = []
        self.rows: list[tuple[list[int], list[float], str, float]] = []
        self.objective: list[float] = []

    def add_var(self, lb: float, ub: float, obj: float, vtype: str) -> int:
        return self.m.add_vars(1, lb=[lb], ub=[ub], vtype=vtype, obj=[obj]) or self.update()

    def add_constr(self, index: list[int], coefficients: list[float], sense: str, rhs: float) -> int:
        return self.m.add_constr(index, coefficients, sense, rhs) or self.update()

    def set_int(self, name: str, v: int) -> int:
        return self.m.code("GRBsetintattr", name.encode(), v) or self.update()

    def set_dbl(self, name: str, v: float) -> int:
        return self.m.code("GRBsetdblattr", name.encode(), v) or self.update()

    def set_element(self, name: str, j: int, v: float) -> int:
        return self.m.code("GRBsetdblattrelement", name.encode(), j, v) or self.update()

    def update(self) -> int:
        return self.m.code("GRBupdatemodel")

    def optimize(self) -> int:
        return self.m.code("GRBoptimize")

    def outcome(self) -> tuple[int, float | None]:
        status = self.m.int_attr("Status")
        try:
            return status, self.m.dbl_attr("ObjVal")
        except SolverError:
            return status, None


class GurobiSide:
    def __init__(self, model: Any) -> None:
        self.m = model
        self.xs: list[Any] = []

    def _run(self, change: Callable[[], object]) -> int:
        try:
            change()
            self.m.update()
        except gp.GurobiError as refused:
            return refused.errno
        except AttributeError as refused:
            # gurobipy's own check of a NaN attribute value, which the C library refuses with 10003.
            assert "Nan" in str(refused)
            return 10003
        return 0

    def add_var(self, lb: float, ub: float, obj: float, vtype: str) -> int:
        return self._run(lambda: self.xs.append(self.m.addVar(lb=lb, ub=ub, obj=obj, vtype=vtype)))

    def add_constr(self, index: list[int], coefficients: list[float], sense: str, rhs: float) -> int:
        return self._run(lambda: self.m.addLConstr(gp.LinExpr(coefficients, [self.xs[j] for j in index]), sense, rhs))

    def set_int(self, name: str, v: int) -> int:
        return self._run(lambda: setattr(self.m, name, v))

    def set_dbl(self, name: str, v: float) -> int:
        return self._run(lambda: setattr(self.m, name, v))

    def set_element(self, name: str, j: int, v: float) -> int:
        return self._run(lambda: setattr(self.xs[j], name, v))

    def optimize(self) -> int:
        return self._run(self.m.optimize)

    def outcome(self) -> tuple[int, float | None]:
        try:
            return self.m.Status, self.m.ObjVal
        except (gp.GurobiError, AttributeError):
            return self.m.Status, None


def close(a: float | None, b: float | None) -> bool:
    if a is None or b is None:
        return a is b
    return a == b or math.isclose(a, b, rel_tol=1e-6, abs_tol=1e-6)


def check_point(side: EngineSide, program: Program) -> None:
    """The engine's optimal point fits the model it was given."""
    m = side.m
    n = m.int_attr("NumVars")
    x = m.array("X", n)
    lb, ub = m.array("LB", n), m.array("UB", n)
    vtypes = [c[2] for c in side.columns]
    tol = 1e-6
    for j in range(n):
        scale = 1.0 + abs(x[j])
        if vtypes[j] in "SN" and abs(x[j]) <= tol:
            continue
        if vtypes[j] in "SN" and lb[j] > ub[j]:
            raise AssertionError(f"semi column {j} with lb > ub at {x[j]}")
        assert lb[j] - tol * scale <= x[j] <= ub[j] + tol * scale, (j, x[j], lb[j], ub[j])
        if vtypes[j] in "BIN":
            assert abs(x[j] - round(x[j])) <= 1e-5 * scale, (j, x[j])
    for index, coefficients, sense, rhs in side.rows:
        terms = [a * x[j] for j, a in zip(index, coefficients)]
        activity = math.fsum(terms)
        slack = tol * (1.0 + sum(abs(t) for t in terms) + (abs(rhs) if math.isfinite(rhs) else 0.0))
        if sense in "<=":
            assert activity <= rhs + slack, (index, coefficients, sense, rhs, activity)
        if sense in ">=":
            assert activity >= rhs - slack, (index, coefficients, sense, rhs, activity)
    objective = m.array("Obj", n)
    if all(math.isfinite(c) for c in objective):
        value = math.fsum(c * v for c, v in zip(objective, x)) + m.dbl_attr("ObjCon")
        assert math.isclose(value, m.dbl_attr("ObjVal"), rel_tol=1e-6, abs_tol=1e-6)


def record(side: EngineSide, name: str, args: tuple) -> None:
    """Keeps the engine side's copy of what the model holds after an accepted call."""
    if name == "add_var":
        lb, ub, obj, vtype = args
        side.columns.append((lb, ub, vtype))
    elif name == "add_constr":
        index, coefficients, sense, rhs = args
        side.rows.append((index, coefficients, sense, rhs))


def run_program(program: Program, engine: EngineSide, gurobi: GurobiSide | None) -> None:
    for step, (name, args) in enumerate(program.calls):
        code = getattr(engine, name)(*args)
        if gurobi is not None:
            expected = getattr(gurobi, name)(*args)
            assert code == expected, (step, name, args, code, expected)
        if code != 0:
            return
        record(engine, name, args)
        if name != "optimize":
            continue
        status, objective = engine.outcome()
        if gurobi is not None:
            expected_status, expected_objective = gurobi.outcome()
            if status in LIMIT_STATUSES or expected_status in LIMIT_STATUSES:
                return  # a limit ends each solver at a point of its own
            assert status == expected_status, (step, status, expected_status)
            if status == 2:
                assert close(objective, expected_objective), (step, objective, expected_objective)
        if status == 2:
            check_point(engine, program)


@pytest.fixture(scope="module")
def grb_env() -> Iterator[Any]:
    env = gp.Env(params={"OutputFlag": 0})
    yield env
    env.dispose()


def engine_model(env: Env) -> Model:
    model = Model(env.lib, env)
    for name, v in PARAMETERS.items():
        assert model.env.set(name, v) == 0
    return model


# Seeds that once failed, with what they found.
FOUND: dict[int, str] = {}


@pytest.mark.parametrize("seed", range(SMALL_PROGRAMS))
def test_small_program_agrees_with_gurobi(grb_env: Any, env: Env, seed: int) -> None:
    rng = random.Random(seed)
    program = random_program(seed, rng.randint(1, 5), rng.randint(0, 5), hostility=rng.choice([0.0, 0.1, 0.3]))
    model = engine_model(env)
    try:
        with gp.Model(env=grb_env) as theirs:
            for name, v in PARAMETERS.items():
                theirs.setParam(name, v)
            run_program(program, EngineSide(model), GurobiSide(theirs))
    finally:
        model.free()


@pytest.mark.parametrize("seed", range(LARGE_PROGRAMS))
def test_large_program_gives_points_that_fit(env: Env, seed: int) -> None:
    rng = random.Random(10_000 + seed)
    program = random_program(10_000 + seed, rng.randint(50, 200), rng.randint(30, 150), hostility=0.02)
    model = engine_model(env)
    try:
        run_program(program, EngineSide(model), None)
    finally:
        model.free()
