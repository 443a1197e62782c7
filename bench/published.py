"""The published models (published_models.py) built by every contender from
the same arrays, side by side, each build in a process of its own.

    python3 bench/published.py [--models lp,pmedian,queens] [--sizes quick|published|N,N,...]
                               [--contenders a,b,...] [--rounds R] [--json FILE]
    python3 bench/published.py one MODEL SIZE CONTENDER [--solve-all]

The clock of a build starts once the contender's inputs are made (Python
lists, numpy arrays, a scipy matrix) and stops when the model has reached the
solver: velarix_gurobi's and gurobipy's `update()`, pyoptinterface's and
highspy's last call. After the build, lp is solved (and its optimum checked),
pmedian is handed to the solver with TimeLimit 0, and queens is not solved. Every
solver runs with its default threads (the engine passes HiGHS none).
gurobipy solves only models its size-limited license accepts; `--solve-all`
(the tests) solves every model to check each contender's answer.

Peers are run as black boxes through their public APIs only.
The last line of `one` is machine-readable:  RESULT {json}
"""

from __future__ import annotations

import argparse
import json
import math
import resource
import subprocess
import sys
import time
from collections.abc import Callable
from pathlib import Path
from typing import Any, Protocol

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))

from published_models import AFTER_BUILD, MODELS, PUBLISHED_SIZES, QUICK_SIZES, PublishedModel  # noqa: E402

Result = dict[str, Any]


class Unavailable(Exception):
    """The contender cannot run here; the reason is reported."""


class Contender(Protocol):
    """Builds a model and then solves it. `build` returns the seconds the
    build took; `solve(time_limit)` the objective value, or None when the
    solver stopped without one (TimeLimit 0)."""

    def build(self) -> float: ...

    def solve(self, time_limit: float | None) -> float | None: ...


def timed(work: Callable[[], None]) -> float:
    start = time.perf_counter()
    work()
    return time.perf_counter() - start


# ---------------------------------------------------------------- velarix_gurobi


def engine_path() -> str:
    try:
        import velarix_gurobi_highs
    except ImportError as error:
        raise Unavailable(f"the HiGHS engine is not installed ({error})") from None
    return velarix_gurobi_highs.library_path()


class Velarix:
    """velarix_gurobi on the HiGHS engine, from Python lists or numpy arrays."""

    def __init__(self, m: PublishedModel, as_numpy: bool) -> None:
        import velarix_gurobi

        self.model = velarix_gurobi.Model(name=m.name, dll_path=engine_path())
        self.model.set_optimizer_attr("Silent", True)
        self.n_cols = m.n_cols
        if as_numpy:
            self.variables = dict(vtypes=m.vtype, lbs=m.lb, ubs=m.ub)
            # One add_constraints per run of equal-length rows, as 2-D arrays.
            self.batches = [dict(fs_vars=m.index[m.starts[a]:m.starts[b]].reshape(b - a, k),
                                 fs_coeffs=m.value[m.starts[a]:m.starts[b]].reshape(b - a, k),
                                 fs_consts=np.zeros(b - a), senses=m.sense[a:b], rhss=m.rhs[a:b])
                            for a, b, k in m.runs_of_equal_length()]
            self.objective = (np.arange(m.n_cols, dtype=np.int32), m.obj)
        else:
            index, value, starts = m.index.tolist(), m.value.tolist(), m.starts.tolist()
            self.variables = dict(vtypes=m.vtype.tolist(), lbs=m.lb.tolist(), ubs=m.ub.tolist())
            self.batches = [dict(fs_vars=[index[a:b] for a, b in zip(starts, starts[1:])],
                                 fs_coeffs=[value[a:b] for a, b in zip(starts, starts[1:])],
                                 fs_consts=[0.0] * m.n_rows, senses=m.sense.tolist(), rhss=m.rhs.tolist())]
            self.objective = (list(range(m.n_cols)), m.obj.tolist())

    def build(self) -> float:
        def work() -> None:
            self.model.add_variables(self.n_cols, None, **self.variables)
            for batch in self.batches:
                self.model.add_constraints(**batch)
            self.model.set_objective(*self.objective, 0.0, 0)
            self.model.update()

        return timed(work)

    def solve(self, time_limit: float | None) -> float | None:
        if time_limit is not None:
            self.model.set_optimizer_attr("TimeLimit", time_limit)
        self.model.optimize()
        # Gurobi reports ObjVal infinite when a time limit leaves no solution.
        return self.model.get_objective_value() if self.model.get_attr("SolCount") > 0 else None


class VelarixMatrix:
    """velarix_gurobi's matrix path on the HiGHS engine: the columns with their
    costs in one call, the rows as compressed rows in one call, no names."""

    def __init__(self, m: PublishedModel) -> None:
        import velarix_gurobi

        self.model = velarix_gurobi.Model(name=m.name, dll_path=engine_path())
        self.model.set_optimizer_attr("Silent", True)
        self.m = m

    def build(self) -> float:
        m, model = self.m, self.model

        def work() -> None:
            model.add_matrix_variables(m.n_cols, objs=m.obj, lbs=m.lb, ubs=m.ub, vtypes=m.vtype)
            model.add_matrix_constraints((m.starts, m.index, m.value), m.sense, m.rhs)
            model.update()

        return timed(work)

    solve = Velarix.solve


# ---------------------------------------------------------------- highspy


class Highspy:
    """highspy's numpy batch calls: addVars, changeColsIntegrality, changeColsCost, addRows."""

    def __init__(self, m: PublishedModel) -> None:
        try:
            import highspy
        except ImportError as error:
            raise Unavailable(f"highspy is not installed ({error})") from None
        self.h = highspy.Highs()
        self.h.setOptionValue("output_flag", False)
        self.m = m
        self.columns = np.arange(m.n_cols, dtype=np.int32)
        self.integrality = (m.vtype != "C").astype(np.uint8)
        self.lower, self.upper = m.row_bounds()
        self.starts = m.starts[:-1].astype(np.int32)

    def build(self) -> float:
        m, h = self.m, self.h

        def work() -> None:
            h.addVars(m.n_cols, m.lb, m.ub)
            if self.integrality.any():
                h.changeColsIntegrality(m.n_cols, self.columns, self.integrality)
            h.changeColsCost(m.n_cols, self.columns, m.obj)
            h.addRows(m.n_rows, self.lower, self.upper, len(m.index), self.starts, m.index, m.value)

        return timed(work)

    def solve(self, time_limit: float | None) -> float | None:
        if time_limit is not None:
            self.h.setOptionValue("time_limit", float(time_limit))
        self.h.run()
        if self.h.getInfo().primal_solution_status != 2:  # 2: a feasible solution
            return None
        return self.h.getInfo().objective_function_value


# ---------------------------------------------------------------- pyoptinterface


class Pyoptinterface:
    """pyoptinterface's term API (one add_variable and one add_linear_constraint
    each), on its HiGHS interface or on its Gurobi interface over our engine."""

    def __init__(self, m: PublishedModel, interface: str) -> None:
        try:
            import pyoptinterface as poi
        except ImportError as error:
            raise Unavailable(f"pyoptinterface is not installed ({error})") from None
        self.poi = poi
        if interface == "highs":
            from pyoptinterface import highs

            if not highs.autoload_library():
                raise Unavailable("pyoptinterface finds no HiGHS library")
            self.model = highs.Model()
        else:
            from pyoptinterface import gurobi

            if not gurobi.load_library(engine_path()):
                raise Unavailable("pyoptinterface's Gurobi interface does not load the engine "
                                  "(entry points it needs are missing)")
            self.model = gurobi.Model(gurobi.Env())
        self.model.set_model_attribute(poi.ModelAttribute.Silent, True)
        self.m = m
        senses = {"<": poi.Leq, ">": poi.Geq, "=": poi.Eq}
        domains = {"C": poi.VariableDomain.Continuous, "B": poi.VariableDomain.Binary}
        self.columns = list(zip(m.lb.tolist(), m.ub.tolist(), [domains[t] for t in m.vtype.tolist()]))
        index, value, starts = m.index.tolist(), m.value.tolist(), m.starts.tolist()
        self.rows = [(value[a:b], index[a:b], senses[s], r)
                     for a, b, s, r in zip(starts, starts[1:], m.sense.tolist(), m.rhs.tolist())]
        self.obj = m.obj.tolist()

    def build(self) -> float:
        poi, model = self.poi, self.model

        def work() -> None:
            x = [model.add_variable(lb=lb, ub=ub, domain=domain).index for lb, ub, domain in self.columns]
            for coeffs, ids, sense, rhs in self.rows:
                model.add_linear_constraint(poi.ScalarAffineFunction(coeffs, [x[i] for i in ids]), sense, rhs)
            model.set_objective(poi.ScalarAffineFunction(self.obj, x), poi.ObjectiveSense.Minimize)

        return timed(work)

    def solve(self, time_limit: float | None) -> float | None:
        poi = self.poi
        if time_limit is not None:
            self.model.set_model_attribute(poi.ModelAttribute.TimeLimitSec, float(time_limit))
        self.model.optimize()
        if self.model.get_model_attribute(poi.ModelAttribute.PrimalStatus) != poi.ResultStatusCode.FEASIBLE_POINT:
            return None
        return self.model.get_model_attribute(poi.ModelAttribute.ObjectiveValue)


# ---------------------------------------------------------------- gurobipy


class Gurobipy:
    """gurobipy on its own library: term API (addVars, addLConstr per row) or
    matrix API (addMVar, addMConstr with a scipy CSR matrix)."""

    def __init__(self, m: PublishedModel, matrix: bool) -> None:
        try:
            import gurobipy as gp
        except ImportError as error:
            raise Unavailable(f"gurobipy is not installed ({error})") from None
        self.gp = gp
        env = gp.Env(params={"OutputFlag": 0})
        self.model = gp.Model(env=env)
        self.m, self.matrix = m, matrix
        if matrix:
            import scipy.sparse as sp

            self.a = sp.csr_array((m.value, m.index, m.starts), shape=(m.n_rows, m.n_cols))
        else:
            index, value, starts = m.index.tolist(), m.value.tolist(), m.starts.tolist()
            self.rows = [(value[a:b], index[a:b], s, r)
                         for a, b, s, r in zip(starts, starts[1:], m.sense.tolist(), m.rhs.tolist())]
            self.columns = (m.lb.tolist(), m.ub.tolist(), m.vtype.tolist(), m.obj.tolist())

    def build(self) -> float:
        gp, model, m = self.gp, self.model, self.m

        def term() -> None:
            lb, ub, vtype, obj = self.columns
            x = model.addVars(m.n_cols, lb=lb, ub=ub, vtype=vtype)
            for coeffs, ids, sense, rhs in self.rows:
                model.addLConstr(gp.LinExpr(coeffs, [x[i] for i in ids]), sense, rhs)
            model.setObjective(gp.LinExpr(obj, [x[i] for i in range(m.n_cols)]))
            model.update()

        def matrix() -> None:
            x = model.addMVar(m.n_cols, lb=m.lb, ub=m.ub, vtype=m.vtype)
            model.addMConstr(self.a, x, m.sense, m.rhs)
            model.setObjective(m.obj @ x)
            model.update()

        return timed(matrix if self.matrix else term)

    def solve(self, time_limit: float | None) -> float | None:
        if time_limit is not None:
            self.model.Params.TimeLimit = time_limit
        self.model.optimize()
        return self.model.ObjVal if self.model.SolCount > 0 else None


CONTENDERS: dict[str, tuple[str, Callable[[PublishedModel], Contender]]] = {
    "velarix-lists": ("velarix_gurobi, lists (engine)", lambda m: Velarix(m, as_numpy=False)),
    "velarix-numpy": ("velarix_gurobi, numpy (engine)", lambda m: Velarix(m, as_numpy=True)),
    "velarix-matrix": ("velarix_gurobi, matrix (engine)", VelarixMatrix),
    "highspy": ("highspy, numpy batch", Highspy),
    "poi-highs": ("pyoptinterface, HiGHS", lambda m: Pyoptinterface(m, "highs")),
    "poi-gurobi-engine": ("pyoptinterface, Gurobi on the engine", lambda m: Pyoptinterface(m, "gurobi")),
    "gurobipy-term": ("gurobipy, term API", lambda m: Gurobipy(m, matrix=False)),
    "gurobipy-matrix": ("gurobipy, matrix API", lambda m: Gurobipy(m, matrix=True)),
}
# gurobipy's pip license solves models of at most this many columns and rows.
GUROBIPY_SOLVE_LIMIT = 2000


def measure_one(model: str, size: int, contender: str, solve_all: bool) -> Result:
    m = MODELS[model](size)
    try:
        c = CONTENDERS[contender][1](m)
    except Unavailable as error:
        return {"unavailable": str(error)}
    result: Result = {"build": c.build()}
    after = "solve" if solve_all else AFTER_BUILD[model]
    if contender.startswith("gurobipy") and max(m.n_cols, m.n_rows) > GUROBIPY_SOLVE_LIMIT:
        after = None  # its license refuses; the build is what is compared
    if after:
        start = time.perf_counter()
        objective = c.solve(0.0 if after == "handover" else None)
        result[after] = time.perf_counter() - start
        result["objective"] = objective
        if after == "solve" and m.optimum is not None:
            if objective is None or not math.isclose(objective, m.optimum, rel_tol=1e-6, abs_tol=1e-6):
                raise SystemExit(f"published.py: {contender} on {model} {size} found {objective}, "
                                 f"the optimum is {m.optimum}")
    result["peak_rss_kib"] = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    return result


# ---------------------------------------------------------------- side by side


def run_one(model: str, size: int, contender: str, timeout: float) -> Result:
    command = [sys.executable, str(Path(__file__).resolve()), "one", model, str(size), contender]
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return {"unavailable": f"took over {timeout:.0f} s"}
    lines = [line for line in done.stdout.splitlines() if line.startswith("RESULT ")]
    if done.returncode != 0 or not lines:
        reason = (done.stderr.strip().splitlines() or ["no output"])[-1]
        return {"unavailable": f"failed ({reason})"}
    return json.loads(lines[-1][len("RESULT "):])


def best(results: list[Result]) -> Result:
    """Each figure's best over the rounds (the rounds that ran)."""
    ran = [r for r in results if "unavailable" not in r]
    if not ran:
        return results[-1]
    out = dict(ran[0])
    for key in ("build", "solve", "handover", "peak_rss_kib"):
        values = [r[key] for r in ran if r.get(key) is not None]
        if values:
            out[key] = min(values)
    return out


def sizes_of(option: str, model: str) -> list[int]:
    if option == "quick":
        return QUICK_SIZES[model]
    if option == "published":
        return PUBLISHED_SIZES[model]
    return [int(s) for s in option.split(",")]


def seconds(value: float | None) -> str:
    return "" if value is None else f"{value:.3f}"


def side_by_side(options: argparse.Namespace) -> dict[str, Any]:
    table: dict[str, Any] = {}
    for model in options.models.split(","):
        for size in sizes_of(options.sizes, model):
            print(f"\n== {model}, size {size} (best of {options.rounds} rounds)")
            print(f"   {'contender':42} {'build s':>9} {'after s':>9}  objective / note")
            contenders = options.contenders.split(",")
            # Round after round, every contender in turn: a burst of load spoils a round, not a contender.
            rounds: dict[str, list[Result]] = {contender: [] for contender in contenders}
            for _ in range(options.rounds):
                for contender in contenders:
                    rounds[contender].append(run_one(model, size, contender, options.timeout))
            for contender in contenders:
                r = best(rounds[contender])
                table.setdefault(model, {}).setdefault(str(size), {})[contender] = r
                label = CONTENDERS[contender][0]
                if "unavailable" in r:
                    print(f"   {label:42} {'n/a':>9} {'':>9}  {r['unavailable']}")
                    continue
                after = r.get("solve", r.get("handover"))
                note = "" if r.get("objective") is None else f"{r['objective']:.6g}"
                print(f"   {label:42} {seconds(r['build']):>9} {seconds(after):>9}  {note}", flush=True)
    return table


def verdicts(table: dict[str, Any]) -> list[str]:
    """At each model's largest size: does velarix_gurobi build faster than every peer?"""
    lines = []
    for model, by_size in table.items():
        size = max(by_size, key=int)
        row = by_size[size]
        ours = [r["build"] for k, r in row.items() if k.startswith("velarix") and "build" in r]
        peers = {k: r["build"] for k, r in row.items() if not k.startswith("velarix") and "build" in r}
        if not ours or not peers:
            lines.append(f"{model} {size}: velarix_gurobi builds faster than every peer: not measured")
            continue
        fastest_peer = min(peers, key=peers.get)
        ratio = min(ours) / peers[fastest_peer]
        verdict = "met" if ratio < 1 else "NOT MET"
        lines.append(f"{model} {size}: fastest velarix_gurobi build / fastest peer ({fastest_peer}) "
                     f"= {ratio:.2f}x, target below 1: {verdict}")
    return lines


def main() -> None:
    if len(sys.argv) > 1 and sys.argv[1] == "one":
        parser = argparse.ArgumentParser(prog="published.py one")
        parser.add_argument("model", choices=sorted(MODELS))
        parser.add_argument("size", type=int)
        parser.add_argument("contender", choices=sorted(CONTENDERS))
        parser.add_argument("--solve-all", action="store_true", help="solve every model and check its optimum")
        options = parser.parse_args(sys.argv[2:])
        result = measure_one(options.model, options.size, options.contender, options.solve_all)
        print("RESULT " + json.dumps(result), flush=True)
        return
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--models", default="lp,pmedian,queens")
    parser.add_argument("--sizes", default="quick", help="quick, published, or a list of sizes for every model")
    parser.add_argument("--contenders", default=",".join(CONTENDERS))
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=900.0, help="seconds for one build and solve")
    parser.add_argument("--json", type=Path, help="write every figure here")
    options = parser.parse_args()
    table = side_by_side(options)
    print()
    for line in verdicts(table):
        print(line)
    if options.json:
        options.json.write_text(json.dumps(table, indent=1))


if __name__ == "__main__":
    main()
