"""A program written for Gurobi's C API, run unchanged on the engine: pyoptinterface
loads the engine as its Gurobi library. Each case builds the same model through
pyoptinterface's Gurobi interface (on the engine) and through its HiGHS interface,
and the answers must agree; where the HiGHS interface has no such feature (SOS
sets, infeasible subsystems) the answer is Gurobi's, observed through gurobipy."""

from __future__ import annotations

import ctypes as C
import json
import os
import subprocess
import sys
from collections.abc import Callable
from pathlib import Path
from typing import Any

import pytest
import velarix_gurobi_highs
from engine_driver import load, open_env, read_model

poi = pytest.importorskip("pyoptinterface")
from pyoptinterface import gurobi, highs  # noqa: E402

# The entry points pyoptinterface resolves for its callbacks, which the engine
# exports once its callback support is in.
CALLBACK_ENTRY_POINTS = ["GRBsetcallbackfunc", "GRBcbget", "GRBcbproceed", "GRBcbsolution", "GRBcblazy",
                         "GRBcbcut", "GRBsetlogcallbackfunc"]


@pytest.fixture(scope="module")
def engine() -> None:
    path = velarix_gurobi_highs.library_path()
    missing = [name for name in CALLBACK_ENTRY_POINTS if not hasattr(C.CDLL(path), name)]
    if missing:
        pytest.skip(f"the engine does not export pyoptinterface's callback entry points yet: {missing}")
    assert gurobi.load_library(path), "pyoptinterface refused the engine"
    # The HiGHS the engine runs on, beside it: older ones give wrong MIP optima.
    assert highs.load_library(str(Path(path).parent / "libhighs.so"))


def new_model(kind: str) -> Any:
    m = gurobi.Model() if kind == "gurobi" else highs.Model()
    m.set_model_attribute(poi.ModelAttribute.Silent, True)
    return m


TS = poi.TerminationStatusCode
Result = dict[str, Any]


def status(m: Any) -> str:
    return m.get_model_attribute(poi.ModelAttribute.TerminationStatus).name


def solved(m: Any, xs: list[Any], cons: list[Any] = (), duals: bool = False) -> Result:
    """Status, objective and point, and for an LP or QP the duals and reduced costs."""
    m.optimize()
    r: Result = {"status": status(m), "obj": m.get_model_attribute(poi.ModelAttribute.ObjectiveValue),
                 "x": [m.get_value(x) for x in xs]}
    if duals:
        r["dual"] = [m.get_constraint_attribute(c, poi.ConstraintAttribute.Dual) for c in cons]
        r["rc"] = [m.get_variable_attribute(x, poi.VariableAttribute.ReducedCost) for x in xs]
    return r


def lp(m: Any) -> Result:
    x, y = m.add_variable(lb=0.0, ub=3.0), m.add_variable(lb=0.0)
    cons = [m.add_linear_constraint(x + y, poi.Leq, 4.0), m.add_linear_constraint(x + 3 * y, poi.Leq, 6.0)]
    m.set_objective(3 * x + 2 * y, poi.ObjectiveSense.Maximize)
    return solved(m, [x, y], cons, duals=True)


def mip(m: Any) -> Result:
    xs = [m.add_variable(lb=0.0, ub=5.0, domain=poi.VariableDomain.Integer) for _ in range(3)]
    m.add_linear_constraint(3 * xs[0] + 5 * xs[1] + 7 * xs[2], poi.Leq, 20.0)
    m.add_linear_constraint(xs[0] - xs[2], poi.Leq, 1.5)
    m.set_objective(4 * xs[0] + 7 * xs[1] + 9 * xs[2], poi.ObjectiveSense.Maximize)
    return solved(m, xs)


def qp(m: Any) -> Result:
    x, y = m.add_variable(lb=-5.0), m.add_variable(lb=-5.0)
    cons = [m.add_linear_constraint(x + y, poi.Geq, 1.0)]
    m.set_objective(x * x + x * y + y * y + x, poi.ObjectiveSense.Minimize)
    return solved(m, [x, y], cons, duals=True)


def infeasible(m: Any) -> Result:
    x = m.add_variable(lb=0.0)
    m.add_linear_constraint(1.0 * x, poi.Geq, 2.0)
    m.add_linear_constraint(1.0 * x, poi.Leq, 1.0)
    m.set_objective(1.0 * x, poi.ObjectiveSense.Minimize)
    m.optimize()
    return {"status": status(m)}


def unbounded(m: Any) -> Result:
    x, y = m.add_variable(lb=0.0), m.add_variable(lb=0.0)
    m.add_linear_constraint(x - y, poi.Leq, 1.0)
    m.set_objective(x + y, poi.ObjectiveSense.Maximize)
    m.optimize()
    return {"status": status(m)}


def changes_and_deletions(m: Any) -> Result:
    xs = [m.add_variable(lb=0.0, ub=4.0) for _ in range(3)]
    c0 = m.add_linear_constraint(xs[0] + xs[1] + xs[2], poi.Leq, 6.0)
    c1 = m.add_linear_constraint(xs[0] - xs[1], poi.Leq, 1.0)
    m.set_objective(xs[0] + 2 * xs[1] + 3 * xs[2], poi.ObjectiveSense.Maximize)
    first = solved(m, xs)
    m.set_normalized_coefficient(c0, xs[2], 2.0)
    m.set_normalized_rhs(c1, 0.5)
    m.set_objective_coefficient(xs[0], 5.0)
    m.set_variable_attribute(xs[1], poi.VariableAttribute.UpperBound, 1.0)
    changed = solved(m, xs)
    m.delete_variable(xs[2])
    m.delete_constraint(c1)
    return {"first": first, "changed": changed, "deleted": solved(m, xs[:2], [c0], duals=True)}


CASES: dict[str, Callable[[Any], Result]] = {
    "lp": lp, "mip": mip, "qp": qp, "infeasible": infeasible, "unbounded": unbounded,
    "changes and deletions": changes_and_deletions,
    # The incumbent and interrupt callback cases join here with the engine's callback support.
}


def agree(engine_result: Any, highs_result: Any) -> None:
    if isinstance(engine_result, dict):
        assert engine_result.keys() == highs_result.keys()
        for key in engine_result:
            agree(engine_result[key], highs_result[key])
    elif isinstance(engine_result, list):
        assert len(engine_result) == len(highs_result)
        for a, b in zip(engine_result, highs_result):
            agree(a, b)
    elif isinstance(engine_result, float):
        assert engine_result == pytest.approx(highs_result, abs=1e-6)
    else:
        assert engine_result == highs_result


@pytest.mark.parametrize("name", CASES)
def test_the_engine_through_pyoptinterface_agrees_with_highs(engine: None, name: str) -> None:
    build = CASES[name]
    on_engine, on_highs = new_model("gurobi"), new_model("highs")
    if name in ("infeasible", "unbounded"):
        # Settled as Gurobi settles them when asked to, so that both give the same answer.
        on_engine.set_raw_parameter("DualReductions", 0)
    agree(build(on_engine), build(on_highs))


def test_sos_sets_through_pyoptinterface(engine: None) -> None:
    # Gurobi: 5.0 at (0, 2, 3, 0) for the type 2 set, 3.0 with x2 alone for type 1.
    for sos_type, ub, value, point in ((poi.SOSType.SOS2, [1.0, 2.0, 3.0, 1.0], 5.0, [0.0, 2.0, 3.0, 0.0]),
                                       (poi.SOSType.SOS1, [1.0, 2.0, 3.0], 3.0, [0.0, 0.0, 3.0])):
        m = new_model("gurobi")
        xs = [m.add_variable(lb=0.0, ub=u) for u in ub]
        m.add_sos_constraint(xs, sos_type, [float(k + 1) for k in range(len(xs))])
        m.set_objective(poi.quicksum(xs), poi.ObjectiveSense.Maximize)
        r = solved(m, xs)
        assert (r["status"], r["obj"], r["x"]) == ("OPTIMAL", pytest.approx(value), pytest.approx(point))


def test_infeasible_subsystem_through_pyoptinterface(engine: None) -> None:
    # Gurobi's subsystem: the two rows that contradict each other, not the third.
    m = new_model("gurobi")
    x, y = m.add_variable(lb=0.0), m.add_variable(lb=0.0)
    low = m.add_linear_constraint(x + y, poi.Geq, 5.0)
    high = m.add_linear_constraint(x + y, poi.Leq, 2.0)
    free = m.add_linear_constraint(x - y, poi.Leq, 10.0)
    m.optimize()
    m.computeIIS()
    assert [m.get_constraint_attribute(c, poi.ConstraintAttribute.IIS) for c in (low, high, free)] == [
        True, True, False]


@pytest.mark.parametrize("ext", ["lp", "mps"])
def test_files_written_through_pyoptinterface_read_back(engine: None, tmp_path: Path, ext: str) -> None:
    on_engine, on_highs = new_model("gurobi"), new_model("highs")
    expected = mip(on_highs)
    mip(on_engine)
    path = tmp_path / f"model.{ext}"
    on_engine.write(str(path))
    lib = load()
    with open_env(lib) as env:
        read = read_model(lib, env, str(path))
        try:
            assert read.optimize() == 2
            assert read.dbl_attr("ObjVal") == pytest.approx(expected["obj"])
        finally:
            read.free()


# python-mip finds Gurobi's library as libgurobi*.so under GUROBI_HOME/lib and
# loads it when its Gurobi backend is first imported: each run is a child
# interpreter whose GUROBI_HOME holds the engine under that name.
MIP_CHILD = r"""
import json, sys
import mip

def lp():
    m = mip.Model(solver_name=mip.GRB)
    x, y = m.add_var(lb=0.0, ub=3.0), m.add_var(lb=0.0)
    cons = [m.add_constr(x + y <= 4.0), m.add_constr(x + 3 * y <= 6.0)]
    m.objective = mip.maximize(3 * x + 2 * y)
    return m, [x, y], cons

def milp():
    m = mip.Model(solver_name=mip.GRB)
    xs = [m.add_var(lb=0.0, ub=5.0, var_type=mip.INTEGER) for _ in range(3)]
    m.add_constr(3 * xs[0] + 5 * xs[1] + 7 * xs[2] <= 20.0)
    m.add_constr(xs[0] - xs[2] <= 1.5)
    m.objective = mip.maximize(4 * xs[0] + 7 * xs[1] + 9 * xs[2])
    return m, xs, []

def infeasible():
    m = mip.Model(solver_name=mip.GRB)
    x = m.add_var(lb=0.0)
    m.add_constr(x >= 2.0)
    m.add_constr(x <= 1.0)
    m.objective = mip.minimize(x)
    return m, [], []

def unbounded():
    m = mip.Model(solver_name=mip.GRB)
    x, y = m.add_var(lb=0.0), m.add_var(lb=0.0)
    m.add_constr(x - y <= 1.0)
    m.objective = mip.maximize(x + y)
    return m, [], []

results = {}
for name, build in (("lp", lp), ("mip", milp), ("infeasible", infeasible), ("unbounded", unbounded)):
    m, xs, cons = build()
    m.verbose = 0
    status = m.optimize()
    r = {"status": status.name}
    if xs:
        r["obj"], r["x"] = m.objective_value, [v.x for v in xs]
    if cons:
        r["dual"], r["rc"] = [c.pi for c in cons], [v.rc for v in xs]
    results[name] = r
print(json.dumps(results))
"""


def test_the_engine_through_python_mip_agrees_with_highs(engine: None, tmp_path: Path) -> None:
    pytest.importorskip("mip")
    engine_path = Path(velarix_gurobi_highs.library_path())
    if not hasattr(C.CDLL(str(engine_path)), "GRBcbsetparam"):
        pytest.skip("the engine does not export python-mip's GRBcbsetparam yet")
    lib = tmp_path / "lib"
    lib.mkdir()
    (lib / "libgurobi120.so").symlink_to(engine_path)
    (lib / "libhighs.so").symlink_to(engine_path.parent / "libhighs.so")
    env = {**os.environ, "GUROBI_HOME": str(tmp_path)}
    run = subprocess.run([sys.executable, "-c", MIP_CHILD], env=env, capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    got = json.loads(run.stdout.splitlines()[-1])
    # The same models through pyoptinterface's HiGHS interface, in python-mip's words.
    expected = {name: CASES[name](new_model("highs")) for name in ("lp", "mip")}
    # With default parameters Gurobi itself leaves this unbounded LP "infeasible or unbounded" (status 4).
    assert {k: got[k]["status"] for k in got} == {"lp": "OPTIMAL", "mip": "OPTIMAL", "infeasible": "INFEASIBLE",
                                                 "unbounded": "INF_OR_UNBD"}
    for name in ("lp", "mip"):
        agree({k: v for k, v in got[name].items() if k != "status"},
              {k: v for k, v in expected[name].items() if k != "status"})


# Lazy constraints through pyoptinterface's Gurobi callbacks, as a program for Gurobi adds them.


def lazy_model(callback_rows: Callable[[Any, dict[Any, float]], list[tuple[Any, float]]],
               build: Callable[[Any], list[Any]]) -> tuple[Any, list[Any], list[int]]:
    """A model on the engine with LazyConstraints 1 whose callback adds, where MIPSOL, each
    (expression, rhs) row `callback_rows` gives for the incumbent (as <= rows)."""
    m = new_model("gurobi")
    m.set_raw_parameter("LazyConstraints", 1)
    xs = build(m)
    added: list[int] = []

    def callback(model: Any, where: int) -> None:
        if where == gurobi.GRB.Callback.MIPSOL:
            point = {x: model.cb_get_solution(x) for x in xs}
            rows = callback_rows(xs, point)
            for expr, rhs in rows:
                model.cb_add_lazy_constraint(expr, poi.Leq, rhs)
            added.append(len(rows))

    m.set_callback(callback)
    m.optimize()
    return m, xs, added


def test_two_binaries_with_a_lazy_row_through_pyoptinterface(engine: None) -> None:
    def build(m: Any) -> list[Any]:
        xs = [m.add_variable(domain=poi.VariableDomain.Binary) for _ in range(2)]
        m.set_objective(xs[0] + xs[1], poi.ObjectiveSense.Maximize)
        return xs

    def rows(xs: list[Any], point: dict[Any, float]) -> list[tuple[Any, float]]:
        return [(xs[0] + xs[1], 1.0)] if sum(point.values()) > 1.5 else []

    m, xs, added = lazy_model(rows, build)
    assert status(m) == "OPTIMAL"
    assert m.get_model_attribute(poi.ModelAttribute.ObjectiveValue) == pytest.approx(1.0)
    assert sum(round(m.get_value(x)) for x in xs) == 1
    assert added[0] == 1  # the first incumbent, both at 1, was cut off


def tsp_cities(n: int, seed: int) -> list[list[float]]:
    import random

    r = random.Random(seed)
    points = [(r.uniform(0, 100), r.uniform(0, 100)) for _ in range(n)]
    return [[round(((a[0] - b[0]) ** 2 + (a[1] - b[1]) ** 2) ** 0.5) for b in points] for a in points]


def shortest_tour(d: list[list[float]]) -> float:
    """By enumeration where that is quick (city 0 first, each tour once per direction), else
    Gurobi's optimum of the same lazy formulation, through gurobipy."""
    import itertools

    n = len(d)
    if n <= 9:
        return min(d[0][p[0]] + sum(d[a][b] for a, b in zip(p, p[1:])) + d[p[-1]][0]
                   for p in itertools.permutations(range(1, n)) if p[0] < p[-1])
    gp = pytest.importorskip("gurobipy")
    with gp.Env(params={"OutputFlag": 0}) as env, gp.Model(env=env) as g:
        x = {(i, j): g.addVar(vtype="B", obj=d[i][j]) for i in range(n) for j in range(i + 1, n)}
        for city in range(n):
            g.addConstr(gp.quicksum(v for e, v in x.items() if city in e) == 2)
        g.Params.LazyConstraints = 1

        def cut_subtours(model: Any, where: int) -> None:
            if where != gp.GRB.Callback.MIPSOL:
                return
            used = [e for e, v in zip(x, model.cbGetSolution(list(x.values()))) if v > 0.5]
            for tour in components(n, used):
                if len(tour) < n:
                    model.cbLazy(gp.quicksum(v for (i, j), v in x.items() if i in tour and j in tour) <= len(tour) - 1)

        g.optimize(cut_subtours)
        assert g.Status == gp.GRB.OPTIMAL
        return g.ObjVal


def components(n: int, edges: list[tuple[int, int]]) -> list[set[int]]:
    """The cities joined by the edges, as connected sets."""
    found, unseen = [], set(range(n))
    while unseen:
        tour, stack = set(), [unseen.pop()]
        while stack:
            city = stack.pop()
            tour.add(city)
            stack += [j if i == city else i for i, j in edges if city in (i, j) and (j if i == city else i) not in tour]
        unseen -= tour
        found.append(tour)
    return found


@pytest.mark.parametrize(("n", "seed"), [(9, 1), (9, 2), (18, 3)])
def test_a_tsp_with_lazy_subtour_rows_through_pyoptinterface(engine: None, n: int, seed: int) -> None:
    """Degree rows only in the model; every subtour of an incumbent is cut off from the callback."""
    d = tsp_cities(n, seed)
    edges = [(i, j) for i in range(n) for j in range(i + 1, n)]

    def build(m: Any) -> list[Any]:
        xs = [m.add_variable(domain=poi.VariableDomain.Binary) for _ in edges]
        for city in range(n):
            m.add_linear_constraint(poi.quicksum(x for x, e in zip(xs, edges) if city in e), poi.Eq, 2.0)
        m.set_objective(poi.quicksum(d[i][j] * x for x, (i, j) in zip(xs, edges)), poi.ObjectiveSense.Minimize)
        return xs

    def subtours(xs: list[Any], point: dict[Any, float]) -> list[tuple[Any, float]]:
        used = [e for x, e in zip(xs, edges) if point[x] > 0.5]
        return [(poi.quicksum(x for x, (i, j) in zip(xs, edges) if i in tour and j in tour), float(len(tour) - 1))
                for tour in components(n, used) if len(tour) < n]

    m, xs, added = lazy_model(subtours, build)
    assert status(m) == "OPTIMAL"
    assert any(added)
    assert m.get_model_attribute(poi.ModelAttribute.ObjectiveValue) == pytest.approx(shortest_tour(d))
    # The answer is one tour through every city.
    assert not subtours(xs, {x: m.get_value(x) for x in xs})
    assert m.get_model_raw_attribute("NumConstrs") == n


MIP_GENERATORS_CHILD = """
import json, random
import mip

class Lazy(mip.ConstrsGenerator):
    def __init__(self, x):
        self.x = x
    def generate_constrs(self, model, depth=0, npass=0):
        xs = model.translate(self.x)
        if sum(v.x for v in xs) > 1.5:
            model += xs[0] + xs[1] <= 1

class Cuts(mip.ConstrsGenerator):
    def __init__(self, y):
        self.y, self.points = y, []
    def generate_constrs(self, model, depth=0, npass=0):
        self.points.append([v.x for v in model.translate(self.y)])

m = mip.Model(solver_name=mip.GRB)
m.verbose = 0
x = [m.add_var(var_type=mip.BINARY) for _ in range(2)]
m.objective = mip.maximize(x[0] + x[1])
m.lazy_constrs_generator = Lazy(x)
lazy = [m.optimize().name, m.objective_value]

r = random.Random(4)
weights, values = [r.randint(5, 40) for _ in range(30)], [r.randint(1, 30) for _ in range(30)]
m = mip.Model(solver_name=mip.GRB)
m.verbose = 0
y = [m.add_var(var_type=mip.BINARY) for _ in range(30)]
m += mip.xsum(w * v for w, v in zip(weights, y)) <= 300
m.objective = mip.maximize(mip.xsum(c * v for c, v in zip(values, y)))
cuts = Cuts(y)
m.cuts_generator = cuts
print(json.dumps({"lazy": lazy, "cuts": [m.optimize().name, m.objective_value, weights, values, cuts.points]}))
"""


def test_python_mip_s_lazy_and_cut_generators_run_on_the_engine(engine: None, tmp_path: Path) -> None:
    """python-mip's lazy generator (MIPSOL, GRBcblazy) and cut generator (MIPNODE_STATUS OPTIMAL, MIPNODE_REL)."""
    pytest.importorskip("mip")
    engine_path = Path(velarix_gurobi_highs.library_path())
    lib = tmp_path / "lib"
    lib.mkdir()
    (lib / "libgurobi120.so").symlink_to(engine_path)
    (lib / "libhighs.so").symlink_to(engine_path.parent / "libhighs.so")
    env = {**os.environ, "GUROBI_HOME": str(tmp_path)}
    run = subprocess.run([sys.executable, "-c", MIP_GENERATORS_CHILD], env=env, capture_output=True, text=True,
                         timeout=300)
    assert run.returncode == 0, run.stderr
    assert "Traceback" not in run.stderr, run.stderr
    got = json.loads(run.stdout.splitlines()[-1])
    assert got["lazy"] == ["OPTIMAL", pytest.approx(1.0)]
    status, optimum, weights, values, points = got["cuts"]
    assert status == "OPTIMAL" and points
    for point in points:  # the root's relaxation: fits its rows, at least as good as the MIP
        assert sum(w * v for w, v in zip(weights, point)) <= 300 + 1e-6
        assert sum(c * v for c, v in zip(values, point)) >= optimum - 1e-6
