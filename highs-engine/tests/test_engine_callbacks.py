"""Callbacks on the engine: GRBsetcallbackfunc's `where` codes and GRBcbget's
values as Gurobi numbers them, GRBcbsolution, GRBcbsetparam, stopping from a
callback, the log callback, and the refusals (10024 with a message, 10011 out
of place, 10002 for a cbdata that is not the running call's, 10017 for changes
from inside the solve)."""

from __future__ import annotations

import ctypes as C
import random
import re
from collections.abc import Callable
from dataclasses import dataclass, field
from typing import Any

import pytest

from engine_driver import CALLBACK, LOG_CALLBACK, Model
from solver_contract import ERROR

# Gurobi's `where` and `what` codes.
SIMPLEX, MIP, MIPSOL, MIPNODE, MESSAGE, BARRIER = 2, 3, 4, 5, 6, 7
SPX_ITRCNT, SPX_OBJVAL, SPX_PRIMINF = 2000, 2001, 2002
MIP_OBJBST, MIP_OBJBND, MIP_NODCNT, MIP_SOLCNT, MIP_NODLFT = 3000, 3001, 3002, 3003, 3005
MIPSOL_SOL, MIPSOL_OBJ, MIPSOL_OBJBST, MIPSOL_OBJBND, MIPSOL_NODCNT, MIPSOL_SOLCNT = 4001, 4002, 4003, 4004, 4005, 4006
MSG_STRING, RUNTIME, WORK = 6001, 6002, 6003
BARRIER_ITRCNT = 7001

GRB_INFINITY, GRB_UNDEFINED = 1e100, 1e101
INTERRUPTED, TIME_LIMIT = 11, 9


@dataclass
class Knapsack:
    """Two knapsack rows over binaries, one column fixed by its bounds and an
    objective constant, which presolve removes and the reported points must keep."""

    n: int
    weights: list[list[float]]
    caps: list[float]
    values: list[float]
    fixed_cost: float = 3.0
    constant: float = 5.0

    @property
    def cost(self) -> list[float]:
        return [*self.values, self.fixed_cost]

    def objective(self, x: list[float]) -> float:
        return self.constant + sum(c * v for c, v in zip(self.cost, x))

    def fits(self, x: list[float]) -> bool:
        whole = all(abs(v - round(v)) < 1e-6 for v in x)
        return whole and abs(x[-1] - 1) < 1e-9 and all(
            sum(w * v for w, v in zip(row, x)) <= cap + 1e-6 for row, cap in zip(self.weights, self.caps))


def knapsack(m: Model, sense: int = -1, n: int = 30, seed: int = 7) -> Knapsack:
    r = random.Random(seed)
    weights = [[float(r.randint(10, 60)) for _ in range(n)] for _ in range(2)]
    k = Knapsack(n, weights, [sum(row) / 3 for row in weights], [float(r.randint(5, 80)) for _ in range(n)])
    assert m.add_vars(n + 1, lb=[0.0] * n + [1.0], ub=[1.0] * (n + 1), vtype="B" * n + "C") == 0
    for row, cap in zip(k.weights, k.caps):
        assert m.add_constr(list(range(n)), row, "<", cap) == 0
    # A minimising model has the negated values, so that either sense has work to do.
    m.set_objective([v if sense == -1 else -v for v in k.values] + [k.fixed_cost], sense, k.constant)
    if sense == 1:
        k.values = [-v for v in k.values]
    m.update()
    return k


@dataclass
class Recorder:
    """Runs `body(model handle, cbdata, where)` in each callback and keeps what it
    returns; checks that no two callback calls overlap."""

    lib: C.CDLL
    body: Callable[[Any, Any, int], Any] = lambda model, cbdata, where: None
    result: int = 0
    events: list[tuple[int, Any]] = field(default_factory=list)
    running: int = 0
    overlapped: bool = False

    def __post_init__(self) -> None:
        def call(model: Any, cbdata: Any, where: int, usrdata: Any) -> int:
            self.running += 1
            self.overlapped |= self.running > 1
            try:
                self.events.append((where, self.body(model, cbdata, where)))
            finally:
                self.running -= 1
            return self.result

        self.function = CALLBACK(call)

    def install(self, m: Model) -> None:
        assert m.lib.GRBsetcallbackfunc(m.handle, self.function, None) == 0

    def of(self, where: int) -> list[Any]:
        return [data for w, data in self.events if w == where]


def cbget_dbl(lib: C.CDLL, cbdata: Any, where: int, what: int) -> float:
    v = C.c_double()
    assert lib.GRBcbget(cbdata, where, what, C.byref(v)) == 0
    return v.value


def cbget_int(lib: C.CDLL, cbdata: Any, where: int, what: int) -> int:
    v = C.c_int()
    assert lib.GRBcbget(cbdata, where, what, C.byref(v)) == 0
    return v.value


def error_message(m: Model) -> str:
    return m.lib.GRBgeterrormsg(m.env.handle).decode()


def progress(lib: C.CDLL, n: int) -> Callable[[Any, Any, int], Any]:
    """Reads the incumbent (MIPSOL) and the search's progress (MIP)."""

    def body(model: Any, cbdata: Any, where: int) -> Any:
        if where == MIPSOL:
            point = (C.c_double * (n + 1))()
            assert lib.GRBcbget(cbdata, where, MIPSOL_SOL, point) == 0
            return (cbget_dbl(lib, cbdata, where, MIPSOL_OBJ), list(point),
                    cbget_dbl(lib, cbdata, where, MIPSOL_OBJBST), cbget_int(lib, cbdata, where, MIPSOL_SOLCNT),
                    cbget_dbl(lib, cbdata, where, MIPSOL_OBJBND), cbget_dbl(lib, cbdata, where, MIPSOL_NODCNT))
        if where == MIP:
            return (cbget_dbl(lib, cbdata, where, MIP_OBJBST), cbget_dbl(lib, cbdata, where, MIP_OBJBND),
                    cbget_dbl(lib, cbdata, where, MIP_NODCNT), cbget_int(lib, cbdata, where, MIP_SOLCNT),
                    cbget_dbl(lib, cbdata, where, RUNTIME))
        return None

    return body


@pytest.mark.parametrize("sense", [-1, 1], ids=["maximise", "minimise"])
def test_each_incumbent_is_seen_with_its_point_and_the_best_is_the_answer(engine_model: Model, sense: int) -> None:
    m = engine_model
    k = knapsack(m, sense)
    m.env.set("Presolve", 1)
    rec = Recorder(m.lib, progress(m.lib, k.n))
    rec.install(m)
    assert m.optimize() == 2
    incumbents = rec.of(MIPSOL)
    assert incumbents and not rec.overlapped
    previous, count = sense * GRB_INFINITY, 0
    for objective, point, best_before, count_before, bound, _ in incumbents:
        assert k.fits(point)
        assert objective == pytest.approx(k.objective(point))
        # Gurobi's OBJBST and SOLCNT at MIPSOL are those before the new incumbent.
        assert (best_before, count_before) == (pytest.approx(previous), count)
        assert sense * objective < sense * previous
        assert sense * bound <= sense * objective + 1e-6
        previous, count = objective, count + 1
    assert m.dbl_attr("ObjVal") == pytest.approx(previous)
    assert m.array("X", k.n + 1) == pytest.approx(incumbents[-1][1])

    # The search's progress only ever improves, and the bound never passes the incumbent.
    mip = rec.of(MIP)
    assert mip
    for before, after in zip(mip, mip[1:]):
        assert sense * after[0] <= sense * before[0]  # best objective
        assert sense * after[1] >= sense * before[1]  # best bound
        assert after[2] >= before[2] and after[3] >= before[3] and after[4] >= before[4]
    for best, bound, _, solutions, _ in mip:
        assert solutions == 0 or sense * bound <= sense * best + 1e-6
        assert (solutions == 0) == (best == sense * GRB_INFINITY)


def test_a_solve_with_its_objective_scaled_shows_values_unscaled(engine_model: Model) -> None:
    """A cost of 1e20 on a semi column whose range reaches inf: once its cap is raised to 1e9, HiGHS solves the
    model only with its objective scaled down, and reports the search's values scaled."""
    m = engine_model
    assert m.add_vars(1, lb=[3.0], ub=[GRB_INFINITY], vtype="S", obj=[1e20]) == 0
    assert m.add_constr([0], [1.0], "<", 1e10) == 0
    m.set_objective([1e20], -1)
    rec = Recorder(m.lib, progress(m.lib, 0))
    rec.install(m)
    assert m.optimize() == 2
    assert m.dbl_attr("ObjVal") == pytest.approx(1e30)
    incumbents = rec.of(MIPSOL)
    assert incumbents[-1][0] == pytest.approx(1e30)
    # The first optimum, x = 1e6 at the first cap, is the least value the search can show; scaled, its values
    # would be some 1e14 times smaller.
    least = 1e26 * (1 - 1e-9)
    for objective, point, _, _, bound, _ in incumbents:
        assert objective == pytest.approx(1e20 * point[0])
        assert bound >= least
    for best, bound, _, solutions, _ in rec.of(MIP):
        assert solutions == 0 or min(best, bound) >= least


@pytest.mark.parametrize("stop", ["terminate", "return code"])
def test_a_callback_that_stops_ends_the_solve_interrupted(engine_model: Model, stop: str) -> None:
    m = engine_model
    knapsack(m, n=60)
    m.env.set("Heuristics", 0.0)

    def body(model: Any, cbdata: Any, where: int) -> Any:
        if where == MIPSOL:
            if stop == "terminate":
                m.lib.GRBterminate(model)
            else:
                rec.result = 1
            return cbget_dbl(m.lib, cbdata, where, MIPSOL_OBJ)
        return None

    rec = Recorder(m.lib, body)
    rec.install(m)
    code = m.lib.GRBoptimize(m.handle)
    # A failing callback makes the call fail; either way the result is readable.
    assert code == (ERROR.CALLBACK_ERROR if stop == "return code" else 0)
    assert m.int_attr("Status") == INTERRUPTED
    # HiGHS stops at its next check; the incumbent is the last one the callback saw.
    assert m.int_attr("SolCount") == 1 and m.dbl_attr("ObjVal") == rec.of(MIPSOL)[-1]
    # The next solve runs to the end.
    assert m.lib.GRBsetcallbackfunc(m.handle, CALLBACK(), None) == 0
    assert m.optimize() == 2


def test_messages_reach_the_callback_and_the_log_callback_as_output_allows(engine_model: Model) -> None:
    m = engine_model
    knapsack(m, n=12)
    lines: list[bytes] = []
    log = LOG_CALLBACK(lambda msg, data: lines.append(msg) or 0)
    assert m.lib.GRBsetlogcallbackfunc(m.handle, log, None) == 0

    def body(model: Any, cbdata: Any, where: int) -> Any:
        if where == MESSAGE:
            text = C.c_char_p()
            assert m.lib.GRBcbget(cbdata, where, MSG_STRING, C.byref(text)) == 0
            return text.value
        return None

    m.env.set("OutputFlag", 1)
    m.env.set("LogToConsole", 0)
    assert m.optimize() == 2  # the log callback alone
    assert any(b"HiGHS" in line for line in lines) and all(line.endswith(b"\n") for line in lines)

    rec = Recorder(m.lib, body)
    rec.install(m)
    lines.clear()
    assert m.optimize() == 2
    assert lines and rec.of(MESSAGE) == lines

    m.env.set("OutputFlag", 0)
    lines.clear()
    rec.events.clear()
    assert m.optimize() == 2
    assert not lines and not rec.of(MESSAGE)


def test_cbget_answers_out_of_place_and_unsupplied_values_with_codes(engine_model: Model) -> None:
    m = engine_model
    knapsack(m)
    answers: dict[str, tuple[int, str]] = {}

    def body(model: Any, cbdata: Any, where: int) -> None:
        if where != MIP or answers:
            return
        v = C.c_double()
        one, two = (C.c_int * 1)(0), (C.c_double * 1)(1.0)
        calls = {
            "wrong where": lambda: m.lib.GRBcbget(cbdata, MIPSOL, MIPSOL_OBJ, C.byref(v)),
            "what of another where": lambda: m.lib.GRBcbget(cbdata, MIP, MIPSOL_OBJ, C.byref(v)),
            "unknown what": lambda: m.lib.GRBcbget(cbdata, MIP, 3999, C.byref(v)),
            "unsupplied what": lambda: m.lib.GRBcbget(cbdata, MIP, MIP_NODLFT, C.byref(v)),
            "unsupplied anywhere": lambda: m.lib.GRBcbget(cbdata, MIP, WORK, C.byref(v)),
            "null result": lambda: m.lib.GRBcbget(cbdata, MIP, MIP_OBJBST, None),
            "foreign cbdata": lambda: m.lib.GRBcbget(C.c_void_p(12345), MIP, MIP_OBJBST, C.byref(v)),
            "null cbdata": lambda: m.lib.GRBcbget(None, MIP, MIP_OBJBST, C.byref(v)),
            "cut": lambda: m.lib.GRBcbcut(cbdata, 1, one, two, b"<", 1.0),
            "proceed": lambda: m.lib.GRBcbproceed(cbdata),
        }
        for name, call in calls.items():
            error_message_before = error_message(m)
            code = call()
            answers[name] = (code, error_message(m) if error_message(m) != error_message_before else "")

    Recorder(m.lib, body).install(m)
    assert m.optimize() == 2
    assert {name: code for name, (code, _) in answers.items()} == {
        "wrong where": ERROR.CALLBACK_ERROR, "what of another where": ERROR.CALLBACK_ERROR,
        "unknown what": ERROR.CALLBACK_ERROR,
        "unsupplied what": ERROR.NOT_SUPPORTED, "unsupplied anywhere": ERROR.NOT_SUPPORTED,
        "null result": ERROR.NULL_ARGUMENT, "foreign cbdata": ERROR.NULL_ARGUMENT, "null cbdata": ERROR.NULL_ARGUMENT,
        "cut": ERROR.CALLBACK_ERROR, "proceed": 0,
    }
    assert "MIP_NODLFT" in answers["unsupplied what"][1] and "unexplored nodes" in answers["unsupplied what"][1]
    assert "only where MIPNODE" in answers["cut"][1]


def test_cb_entry_points_outside_a_callback_and_on_bad_handles_give_codes(lib: C.CDLL, engine_model: Model) -> None:
    stale = C.create_string_buffer(256)
    v = C.c_double()
    x = (C.c_double * 1)(0.0)
    for cbdata in (None, stale):
        assert lib.GRBcbget(cbdata, MIP, MIP_OBJBST, C.byref(v)) == ERROR.NULL_ARGUMENT
        assert lib.GRBcbsolution(cbdata, x, C.byref(v)) == ERROR.NULL_ARGUMENT
        assert lib.GRBcbproceed(cbdata) == ERROR.NULL_ARGUMENT
        assert lib.GRBcbsetparam(cbdata, b"TimeLimit", b"1") == ERROR.NULL_ARGUMENT
        assert lib.GRBcbcut(cbdata, 0, None, None, b"<", 0.0) == ERROR.NULL_ARGUMENT
        assert lib.GRBcblazy(cbdata, 0, None, None, b"<", 0.0) == ERROR.NULL_ARGUMENT
    rec = Recorder(lib)
    log = LOG_CALLBACK(lambda msg, data: 0)
    for handle in (None, stale):
        assert lib.GRBsetcallbackfunc(handle, rec.function, None) == ERROR.NULL_ARGUMENT
        assert lib.GRBsetlogcallbackfunc(handle, log, None) == ERROR.NULL_ARGUMENT


def test_a_user_solution_is_checked_at_once_where_mipnode_and_kept_where_mip(engine_model: Model) -> None:
    m = engine_model
    k = knapsack(m)
    m.env.set("OutputFlag", 1)
    m.env.set("LogToConsole", 0)
    lines: list[bytes] = []
    log = LOG_CALLBACK(lambda msg, data: lines.append(msg) or 0)
    assert m.lib.GRBsetlogcallbackfunc(m.handle, log, None) == 0
    light = [0.0] * k.n + [1.0]
    light[0] = 1.0
    tries = {
        "feasible": light,
        "over the capacity": [1.0] * (k.n + 1),
        "fixed column moved": [0.0] * (k.n + 1),
        "partial": [GRB_UNDEFINED] * k.n + [1.0],
    }

    def use(cbdata: Any, values: list[float]) -> tuple[int, float]:
        objective = C.c_double(-1.0)
        code = m.lib.GRBcbsolution(cbdata, (C.c_double * len(values))(*values), C.byref(objective))
        return code, objective.value

    def body(model: Any, cbdata: Any, where: int) -> Any:
        if where == MIPNODE and not rec.of(MIPNODE):
            return {name: use(cbdata, values) for name, values in tries.items()}
        if where == MIP and not rec.of(MIP):
            return use(cbdata, tries["partial"])  # kept, and completed when HiGHS next asks
        if where == MESSAGE:
            return use(cbdata, light)[0]
        if where == MIPSOL:
            return cbget_dbl(m.lib, cbdata, where, MIPSOL_OBJ)
        return None

    rec = Recorder(m.lib, body)
    rec.install(m)
    assert m.optimize() == 2
    at_node = rec.of(MIPNODE)[0]
    assert at_node["feasible"] == (0, pytest.approx(k.objective(light)))
    assert at_node["over the capacity"] == (0, GRB_UNDEFINED)
    assert at_node["fixed column moved"] == (0, GRB_UNDEFINED)
    # HiGHS completes a partial solution, to a point that fits.
    code, completed = at_node["partial"]
    assert code == 0 and completed < GRB_UNDEFINED
    assert rec.of(MIP)[0] == (0, GRB_UNDEFINED)
    assert set(rec.of(MESSAGE)) == {ERROR.CALLBACK_ERROR}
    # HiGHS's log marks a solution it took from the user with "X"; the best one
    # given is then an incumbent, and shown as MIPSOL as Gurobi does.
    assert any(re.match(rb"\s*X\s", line) for line in lines)
    incumbents = rec.of(MIPSOL)
    assert max(at_node["feasible"][1], completed) in incumbents
    assert incumbents == sorted(set(incumbents))


def test_cbsetparam_changes_the_time_limit_alone(engine_model: Model) -> None:
    m = engine_model
    knapsack(m, n=80)
    m.env.set("Heuristics", 0.0)
    answers: dict[str, int] = {}

    def body(model: Any, cbdata: Any, where: int) -> None:
        if where == MESSAGE and "message" not in answers:
            answers["message"] = m.lib.GRBcbsetparam(cbdata, b"TimeLimit", b"0")
        if where == MIP and "TimeLimit" not in answers:
            for name, value in (("MIPGap", b"0.5"), ("NoSuchParameter", b"1"), ("TimeLimit", b"-1")):
                answers[f"{name} {value.decode()}"] = m.lib.GRBcbsetparam(cbdata, name.encode(), value)
            answers["TimeLimit"] = m.lib.GRBcbsetparam(cbdata, b"timelimit", b"0")

    m.env.set("OutputFlag", 1)
    m.env.set("LogToConsole", 0)
    Recorder(m.lib, body).install(m)
    assert m.optimize() == TIME_LIMIT
    assert answers == {"message": ERROR.CALLBACK_ERROR, "MIPGap 0.5": ERROR.CALLBACK_ERROR,
                       "NoSuchParameter 1": ERROR.UNKNOWN_PARAMETER, "TimeLimit -1": ERROR.VALUE_OUT_OF_RANGE,
                       "TimeLimit": 0}
    assert m.env.get_dbl("TimeLimit") == 0.0


def test_the_model_refuses_changes_from_inside_its_own_solve(engine_model: Model) -> None:
    m = engine_model
    knapsack(m)
    answers: dict[str, int] = {}

    def body(model: Any, cbdata: Any, where: int) -> None:
        if where != MIPSOL or answers:
            return
        n = C.c_int()
        answers["read NumVars"] = m.lib.GRBgetintattr(model, b"NumVars", C.byref(n))
        answers["update"] = m.lib.GRBupdatemodel(model)
        answers["optimize"] = m.lib.GRBoptimize(model)
        answers["free"] = m.lib.GRBfreemodel(model)
        answers["set callback"] = m.lib.GRBsetcallbackfunc(model, CALLBACK(), None)
        answers["write"] = m.lib.GRBwrite(model, b"/nonexistent/never.lp")
        answers["reset"] = m.lib.GRBreset(model, 0)
        answers["fix"] = m.lib.GRBconverttofixed(model)

    Recorder(m.lib, body).install(m)
    assert m.optimize() == 2
    refused = ("update", "optimize", "free", "set callback", "write", "reset", "fix")
    assert answers == {"read NumVars": 0, **{name: ERROR.OPTIMIZATION_IN_PROGRESS for name in refused}}
    assert m.values("char", "VType", [0]) == ["B"]
    assert m.int_attr("NumVars") == 31


def random_lp(m: Model, n: int = 120, rows: int = 90, seed: int = 3) -> None:
    r = random.Random(seed)
    assert m.add_vars(n, ub=[10.0] * n) == 0
    for _ in range(rows):
        cols = sorted(r.sample(range(n), 25))
        assert m.add_constr(cols, [float(r.randint(1, 9)) for _ in cols], "<", float(r.randint(50, 200))) == 0
    m.set_objective([-float(r.randint(1, 20)) for _ in range(n)])


@pytest.mark.parametrize(("method", "where"), [(1, SIMPLEX), (2, BARRIER)], ids=["simplex", "barrier"])
def test_an_lp_solve_calls_its_algorithm_s_where(engine_model: Model, method: int, where: int) -> None:
    m = engine_model
    random_lp(m)
    m.env.set("Method", method)
    m.env.set("Presolve", 0)

    def body(model: Any, cbdata: Any, w: int) -> Any:
        if w == SIMPLEX:
            v = C.c_double()
            assert m.lib.GRBcbget(cbdata, w, SPX_PRIMINF, C.byref(v)) == ERROR.NOT_SUPPORTED
            return cbget_dbl(m.lib, cbdata, w, SPX_ITRCNT), cbget_dbl(m.lib, cbdata, w, SPX_OBJVAL)
        if w == BARRIER:
            return cbget_int(m.lib, cbdata, w, BARRIER_ITRCNT), None
        return None

    rec = Recorder(m.lib, body)
    rec.install(m)
    assert m.optimize() == 2
    seen = rec.of(where)
    assert seen, f"no where {where} call"
    counts = [count for count, _ in seen]
    assert counts == sorted(counts) and counts[-1] > 0
    assert not rec.of(MIP) and not rec.of(MIPSOL)


# pyoptinterface's Gurobi interface as a client: its callbacks run on the engine.


@pytest.fixture(scope="module")
def poi_gurobi() -> Any:
    gurobi = pytest.importorskip("pyoptinterface.gurobi")
    import velarix_gurobi_highs

    if not gurobi.load_library(velarix_gurobi_highs.library_path()):
        pytest.skip("pyoptinterface's Gurobi interface needs entry points the engine does not export")
    return gurobi


def poi_knapsack(gurobi: Any, n: int = 40) -> tuple[Any, list[Any], list[float]]:
    import pyoptinterface as poi

    r = random.Random(11)
    weights, values = [r.randint(10, 60) for _ in range(n)], [float(r.randint(5, 80)) for _ in range(n)]
    model = gurobi.Model()
    model.set_raw_parameter("OutputFlag", 0)
    x = [model.add_variable(domain=poi.VariableDomain.Binary) for _ in range(n)]
    model.add_linear_constraint(poi.quicksum(w * v for w, v in zip(weights, x)), poi.Leq, sum(weights) / 3)
    model.set_objective(poi.quicksum(c * v for c, v in zip(values, x)), poi.ObjectiveSense.Maximize)
    return model, x, values


def test_pyoptinterface_sees_each_incumbent_through_its_callback(poi_gurobi: Any) -> None:
    import pyoptinterface as poi

    GRB = poi_gurobi.GRB
    model, x, values = poi_knapsack(poi_gurobi)
    seen: list[tuple[float, list[float]]] = []

    def callback(m: Any, where: int) -> None:
        if where == GRB.Callback.MIPSOL:
            seen.append((m.cb_get_info(GRB.Callback.MIPSOL_OBJ), [m.cb_get_solution(v) for v in x]))

    model.set_callback(callback)
    model.optimize()
    assert model.get_model_attribute(poi.ModelAttribute.TerminationStatus) == \
        poi.TerminationStatusCode.OPTIMAL
    assert seen
    for objective, point in seen:
        assert objective == pytest.approx(sum(c * v for c, v in zip(values, point)))
    assert [objective for objective, _ in seen] == sorted(objective for objective, _ in seen)
    assert model.get_model_attribute(poi.ModelAttribute.ObjectiveValue) == pytest.approx(seen[-1][0])


def test_pyoptinterface_interrupts_from_its_callback(poi_gurobi: Any) -> None:
    import pyoptinterface as poi

    GRB = poi_gurobi.GRB
    model, _, _ = poi_knapsack(poi_gurobi, n=80)
    model.set_raw_parameter("Heuristics", 0.0)
    calls: list[int] = []

    def callback(m: Any, where: int) -> None:
        if where == GRB.Callback.MIPSOL:
            calls.append(where)
            m.cb_exit()

    model.set_callback(callback)
    model.optimize()
    assert calls
    assert model.get_model_attribute(poi.ModelAttribute.TerminationStatus) == \
        poi.TerminationStatusCode.INTERRUPTED
    assert model.get_model_raw_attribute("Status") == INTERRUPTED
