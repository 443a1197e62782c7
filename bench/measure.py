"""One measurement of the benchmark, in a process of its own.

    python3 bench/measure.py CASE --n N [--batch B] [--repeat K] [--library LIB] ...

CASE is one of the keys of CASES below. The data are generated before the
clock starts (model_data.py); the clock (time.perf_counter) runs over what
makes the model reach the solver, without solving: for velarix_gurobi the
add_* calls and a closing update(), for peers their own building calls and
whatever hands the model to their solver. The best of K runs is reported;
runs stop early once they have used --budget seconds. Construction and
destruction of models are not timed.

Peers are run as black boxes through their public APIs only.

The last line of output is machine-readable:  RESULT {json}
"""

from __future__ import annotations

import argparse
import ctypes
import gc
import json
import multiprocessing
import os
import resource
import sys
import threading
import time
from collections.abc import Callable
from concurrent.futures import ProcessPoolExecutor
from pathlib import Path
from typing import Any

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))

from model_data import ModelArrays  # noqa: E402

Result = dict[str, Any]


class Unavailable(Exception):
    """The case cannot run here (a package or library is missing); the reason is reported."""


def best_of(build: Callable[[], float], repeat: int, budget: float) -> Result:
    runs: list[float] = []
    spent = 0.0
    while len(runs) < repeat and (not runs or spent < budget):
        gc.collect()
        seconds = build()
        runs.append(seconds)
        spent += seconds
        print(f"run {len(runs)}: {seconds:.4f} s", flush=True)
    return {"seconds": min(runs), "runs": runs}


# ---------------------------------------------------------------- velarix_gurobi


class Library:
    """The library velarix_gurobi loads for an engine name: 'noop' is a release
    build of the fake solver (call recording off, so it only counts calls),
    'highs' the HiGHS engine."""

    def __init__(self, engine: str, fake_path: str | None) -> None:
        self.fake: ctypes.CDLL | None = None
        if engine == "noop":
            if not fake_path or not os.path.exists(fake_path):
                raise Unavailable("the no-op library is not built (bench/run.sh builds it)")
            self.path = fake_path
            # Held open so that the fake's state (recording off) outlives each Model.
            self.fake = ctypes.CDLL(fake_path)
            self.fake.fake_set_recording(0)
            self.fake.fake_log_json.restype = ctypes.c_char_p
        elif engine == "highs":
            try:
                import velarix_gurobi_highs
            except ImportError as error:
                raise Unavailable(f"the HiGHS engine is not installed ({error})") from None
            self.path = velarix_gurobi_highs.library_path()
        else:
            raise SystemExit(f"measure.py: unknown engine {engine!r}")

    def model(self) -> Any:
        import velarix_gurobi

        model = velarix_gurobi.Model(name="bench", dll_path=self.path)
        model.set_optimizer_attr("Silent", True)
        return model


def velarix_batches(data: ModelArrays, options: argparse.Namespace, as_numpy: bool) -> Result:
    library = Library(options.engine, options.fake)
    variables = data.variable_batches(options.batch, as_numpy)
    constraints = data.constraint_batches(options.batch, as_numpy)

    def build() -> float:
        model = library.model()
        if options.log:
            library.fake.fake_set_recording(1)
            library.fake.fake_clear_log()
        start = time.perf_counter()
        for arguments in variables:
            ids = model.add_variables(**arguments)
        for arguments in constraints:
            indices = model.add_constraints(**arguments)
        model.update()
        elapsed = time.perf_counter() - start
        if options.log:
            Path(options.log).write_bytes(library.fake.fake_log_json())
            library.fake.fake_set_recording(0)
        if ids[-1] != data.n - 1 or indices[-1] != data.n - 1:
            raise SystemExit(f"measure.py: expected last ids {data.n - 1}, got {ids[-1]} and {indices[-1]}")
        return elapsed

    return best_of(build, 1 if options.log else options.repeat, options.budget)


def velarix_single(data: ModelArrays, options: argparse.Namespace) -> Result:
    library = Library(options.engine, options.fake)
    lbs, ubs, vtypes = data.lb.tolist(), data.ub.tolist(), data.vtype
    rows = list(zip(data.cols.tolist(), data.coeffs.tolist(), data.consts.tolist(), data.sense.tolist(),
                    data.rhs.tolist()))

    def build() -> float:
        model = library.model()
        add_variable, add_constraint = model.add_variable, model.add_constraint
        start = time.perf_counter()
        for k in range(data.n):
            add_variable(None, vtypes[k], lbs[k], ubs[k])
        for row in rows:
            last = add_constraint(*row)
        model.update()
        elapsed = time.perf_counter() - start
        if last != data.n - 1:
            raise SystemExit(f"measure.py: expected the last row index {data.n - 1}, got {last}")
        return elapsed

    return best_of(build, options.repeat, options.budget)


def read_floor(data: ModelArrays, options: argparse.Namespace) -> Result:
    if not options.read_floor:
        raise Unavailable("the read floor extension is not built (bench/run.sh builds it)")
    sys.path.insert(0, options.read_floor)
    import bench_read_floor

    variables = data.variable_batches(options.batch, as_numpy=False)
    constraints = data.constraint_batches(options.batch, as_numpy=False)

    def build() -> float:
        terms = 0
        start = time.perf_counter()
        for arguments in variables:
            bench_read_floor.read_variables(arguments["lbs"], arguments["ubs"], arguments["vtypes"])
        for a in constraints:
            terms += bench_read_floor.read_rows(a["fs_vars"], a["fs_coeffs"], a["fs_consts"], a["senses"], a["rhss"])
        elapsed = time.perf_counter() - start
        if terms != 3 * data.n:
            raise SystemExit(f"measure.py: the read floor read {terms} terms, not {3 * data.n}")
        return elapsed

    return best_of(build, options.repeat, options.budget)


def result_lists(data: ModelArrays, options: argparse.Namespace) -> Result:
    """The lists of ints that add_variables and add_constraints must return
    (one per batch, each replacing the last, as in the velarix cases), made
    alone: the part of the module's time that no reading or solver call
    explains, and that neither floor pays."""
    batches = [(part.start, part.stop) for part in data.ranges(options.batch)]

    def build() -> float:
        start = time.perf_counter()
        for first, stop in batches:
            ids = list(range(first, stop))
        for first, stop in batches:
            indices = list(range(first, stop))
        elapsed = time.perf_counter() - start
        if ids[-1] != data.n - 1 or indices[-1] != data.n - 1:
            raise SystemExit("measure.py: the last lists end elsewhere")
        return elapsed

    return best_of(build, options.repeat, options.budget)


# ---------------------------------------------------------------- peers on HiGHS


def pyoptinterface_model() -> tuple[Any, Any]:
    try:
        import pyoptinterface as poi
        from pyoptinterface import highs
    except ImportError as error:
        raise Unavailable(f"pyoptinterface is not installed ({error})") from None
    if not highs.autoload_library():
        raise Unavailable("pyoptinterface finds no HiGHS library")

    def make() -> Any:
        model = highs.Model()
        model.set_model_attribute(poi.ModelAttribute.Silent, True)
        return model

    return poi, make


def poi_counts(poi: Any, model: Any, n: int) -> None:
    rows = model.number_of_constraints(poi.ConstraintType.Linear)
    if model.number_of_variables() != n or rows != n:
        raise SystemExit(f"measure.py: pyoptinterface built {model.number_of_variables()} variables, {rows} rows")


def pyoptinterface_term(data: ModelArrays, options: argparse.Namespace) -> Result:
    poi, make = pyoptinterface_model()
    senses = {"<": poi.Leq, ">": poi.Geq, "=": poi.Eq}
    domains = {"I": poi.VariableDomain.Integer, "C": poi.VariableDomain.Continuous}
    lbs, ubs, vtypes = data.lb.tolist(), data.ub.tolist(), data.vtype
    rows = list(zip(data.cols.tolist(), data.coeffs.tolist(), data.sense.tolist(), data.rhs.tolist()))

    def build() -> float:
        model = make()
        start = time.perf_counter()
        x = [model.add_variable(domain=domains[vtypes[k]], lb=lbs[k], ub=ubs[k]) for k in range(data.n)]
        for ids, coeffs, sense, rhs in rows:
            function = poi.ScalarAffineFunction(coeffs, [x[i].index for i in ids])
            model.add_linear_constraint(function, senses[sense], rhs)
        elapsed = time.perf_counter() - start
        poi_counts(poi, model, data.n)
        return elapsed

    return best_of(build, options.repeat, options.budget)


def csr_by_sense(data: ModelArrays) -> list[tuple[str, Any, np.ndarray]]:
    """The rows of each sense as a scipy CSR matrix with their right-hand sides."""
    import scipy.sparse as sp

    out = []
    for sense in ("<", ">", "="):
        rows = np.flatnonzero(data.sense == sense)
        starts = np.arange(len(rows) + 1, dtype=np.int64) * 3
        matrix = sp.csr_array((data.coeffs[rows].ravel(), data.cols[rows].ravel(), starts), shape=(len(rows), data.n))
        out.append((sense, matrix, data.rhs[rows]))
    return out


def pyoptinterface_matrix(data: ModelArrays, options: argparse.Namespace) -> Result:
    poi, make = pyoptinterface_model()
    senses = {"<": poi.Leq, ">": poi.Geq, "=": poi.Eq}
    blocks = csr_by_sense(data)
    # Its matrix API takes one bound and one domain per call: one call per
    # (upper bound, type) group, placed back in the model's order.
    groups = {}
    for k, key in enumerate(zip(data.ub.tolist(), data.vtype)):
        groups.setdefault(key, []).append(k)
    domains = {"I": poi.VariableDomain.Integer, "C": poi.VariableDomain.Continuous}
    placed = [(ub, domains[vtype], np.array(ids)) for (ub, vtype), ids in groups.items()]

    def build() -> float:
        model = make()
        start = time.perf_counter()
        x = np.empty(data.n, dtype=object)
        for ub, domain, ids in placed:
            x[ids] = model.add_m_variables(len(ids), domain=domain, lb=0.0, ub=ub)
        for sense, matrix, rhs in blocks:
            model.add_m_linear_constraints(matrix, x, senses[sense], rhs)
        elapsed = time.perf_counter() - start
        poi_counts(poi, model, data.n)
        return elapsed

    return best_of(build, options.repeat, options.budget)


def quiet_highs() -> Any:
    """A new highspy.Highs with its log off."""
    try:
        import highspy
    except ImportError as error:
        raise Unavailable(f"highspy is not installed ({error})") from None
    h = highspy.Highs()
    h.setOptionValue("output_flag", False)
    return h


def highspy_numpy(data: ModelArrays, options: argparse.Namespace) -> Result:
    quiet_highs()  # highspy is there
    lower, upper = data.row_bounds()
    integrality = np.where(np.array(data.vtype) == "I", 1, 0).astype(np.uint8)
    column_ids = np.arange(data.n, dtype=np.int32)
    starts = np.arange(data.n, dtype=np.int32) * 3
    index, value = data.cols.ravel(), data.coeffs.ravel()

    def build() -> float:
        h = quiet_highs()
        start = time.perf_counter()
        h.addVars(data.n, data.lb, data.ub)
        h.changeColsIntegrality(data.n, column_ids, integrality)
        h.addRows(data.n, lower, upper, 3 * data.n, starts, index, value)
        elapsed = time.perf_counter() - start
        if h.getNumCol() != data.n or h.getNumRow() != data.n:
            raise SystemExit(f"measure.py: highspy built {h.getNumCol()} columns and {h.getNumRow()} rows")
        return elapsed

    return best_of(build, options.repeat, options.budget)


# ---------------------------------------------------------------- changing bounds


def new_bounds(data: ModelArrays) -> tuple[np.ndarray, np.ndarray, np.ndarray]:
    """Every variable's id and new bounds, made before the clock: what both sides set."""
    ids = np.arange(data.n, dtype=np.int32)
    return ids, data.lb - 1.0, data.ub + 1.0


def velarix_set_bounds(data: ModelArrays, options: argparse.Namespace) -> Result:
    """set_var_attr for LB and for UB, one solver call each, and the update
    that hands them to HiGHS, on a model of n variables already built."""
    library = Library(options.engine, options.fake)
    ids, lower, upper = new_bounds(data)

    def build() -> float:
        model = library.model()
        model.add_variables(data.n, None, None, data.lb, data.ub)
        model.update()
        start = time.perf_counter()
        model.set_var_attr("LB", ids, lower)
        model.set_var_attr("UB", ids, upper)
        model.update()
        elapsed = time.perf_counter() - start
        last = data.n - 1
        if options.engine == "highs" and model.get_var_attr("UB", [last]) != [upper[last]]:
            raise SystemExit("measure.py: the new bounds did not reach the model")
        return elapsed

    return best_of(build, options.repeat, options.budget)


def highspy_set_bounds(data: ModelArrays, options: argparse.Namespace) -> Result:
    quiet_highs()  # highspy is there
    ids, lower, upper = new_bounds(data)

    def build() -> float:
        h = quiet_highs()
        h.addVars(data.n, data.lb, data.ub)
        start = time.perf_counter()
        h.changeColsBounds(data.n, ids, lower, upper)
        elapsed = time.perf_counter() - start
        if h.getLp().col_upper_[data.n - 1] != upper[data.n - 1]:
            raise SystemExit("measure.py: highspy did not take the new bounds")
        return elapsed

    return best_of(build, options.repeat, options.budget)


# ---------------------------------------------------------------- gurobipy, on its own library


def gurobipy_env() -> tuple[Any, Any]:
    try:
        import gurobipy as gp
    except ImportError as error:
        raise Unavailable(f"gurobipy is not installed ({error})") from None
    return gp, gp.Env(params={"OutputFlag": 0})


def gurobipy_done(model: Any, n: int) -> None:
    if model.NumVars != n or model.NumConstrs != n:
        raise SystemExit(f"measure.py: gurobipy built {model.NumVars} variables and {model.NumConstrs} rows")
    model.dispose()


def gurobipy_term(data: ModelArrays, options: argparse.Namespace) -> Result:
    gp, env = gurobipy_env()
    lbs, ubs, vtypes = data.lb.tolist(), data.ub.tolist(), data.vtype
    rows = list(zip(data.cols.tolist(), data.coeffs.tolist(), data.sense.tolist(), data.rhs.tolist()))

    def build() -> float:
        model = gp.Model("bench", env=env)
        start = time.perf_counter()
        x = model.addVars(data.n, lb=lbs, ub=ubs, vtype=vtypes)
        for ids, coeffs, sense, rhs in rows:
            model.addLConstr(gp.LinExpr(coeffs, [x[i] for i in ids]), sense, rhs)
        model.update()
        elapsed = time.perf_counter() - start
        gurobipy_done(model, data.n)
        return elapsed

    return best_of(build, options.repeat, options.budget)


def gurobipy_matrix(data: ModelArrays, options: argparse.Namespace) -> Result:
    import scipy.sparse as sp

    gp, env = gurobipy_env()
    starts = np.arange(data.n + 1, dtype=np.int64) * 3
    matrix = sp.csr_array((data.coeffs.ravel(), data.cols.ravel(), starts), shape=(data.n, data.n))
    vtypes = np.array(data.vtype)
    senses = data.sense.astype("U1")

    def build() -> float:
        model = gp.Model("bench", env=env)
        start = time.perf_counter()
        x = model.addMVar(data.n, lb=data.lb, ub=data.ub, vtype=vtypes)
        model.addMConstr(matrix, x, senses, data.rhs)
        model.update()
        elapsed = time.perf_counter() - start
        gurobipy_done(model, data.n)
        return elapsed

    return best_of(build, options.repeat, options.budget)


# ---------------------------------------------------------------- memory and threads


def process_memory_kib(field: str) -> int:
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise SystemExit(f"measure.py: /proc/self/status has no {field}")


def batch_memory(data: ModelArrays, options: argparse.Namespace, as_numpy: bool) -> Result:
    """Transient memory of one add_constraints batch on the no-op library: the
    peak resident set during the call less the resident set after it (which
    keeps the returned index list), after handing freed heap back to the
    system on both sides. The second batch is measured; the first warms up."""
    if options.engine != "noop":
        raise SystemExit("measure.py: memory is measured on the no-op library only")
    library = Library("noop", options.fake)
    libc = ctypes.CDLL(None)
    model = library.model()
    for arguments in data.variable_batches(options.batch, as_numpy):
        model.add_variables(**arguments)
    warm_up, measured = data.constraint_batches(options.batch, as_numpy)[:2]
    model.add_constraints(**warm_up)
    gc.collect()
    gc.disable()
    libc.malloc_trim(0)
    with open("/proc/self/clear_refs", "w") as clear:
        clear.write("5")  # resets the peak resident set (VmHWM) to the current one
    before = process_memory_kib("VmRSS")
    indices = model.add_constraints(**measured)
    peak = process_memory_kib("VmHWM")
    libc.malloc_trim(0)
    after = process_memory_kib("VmRSS")
    gc.enable()
    rows = len(indices)
    handed = ModelArrays.batch_bytes(indices[0], rows)
    transient = max(peak - after, 0) * 1024
    print(f"rows {rows}: resident before {before} KiB, peak {peak} KiB, after {after} KiB")
    return {"transient_bytes": transient, "handed_bytes": handed, "kept_bytes": max(after - before, 0) * 1024,
            "rows": rows, "ratio": transient / handed}


def threads_lp(size: int) -> tuple[list[list[int]], list[list[float]], list[float]]:
    """A covering LP (min c x, every row of 8 terms at least 1, 0 <= x <= 10)
    that HiGHS solves in about 1.5 s at size 1500; rows name distinct columns."""
    rng = np.random.default_rng(1)
    step = size // 8
    offsets = np.arange(8)[None, :] * step + rng.integers(0, step, size=(size, 8))
    cols = (np.arange(size)[:, None] + offsets) % size
    return cols.tolist(), rng.uniform(1, 10, size=(size, 8)).tolist(), rng.uniform(1, 10, size=size).tolist()


def lp_model(path: str, size: int) -> Any:
    """The covering LP of threads_lp, built on the library at `path`, one core per solve."""
    import velarix_gurobi

    cols, coeffs, cost = threads_lp(size)
    m = velarix_gurobi.Model(name="lp", dll_path=path)
    m.set_optimizer_attr("Silent", True)
    m.set_optimizer_attr("Threads", 1)  # the figure is about running two solves at once
    x = m.add_variables(size, ubs=[10.0] * size)
    m.add_constraints(cols, coeffs, [0.0] * size, [">"] * size, [1.0] * size)
    m.set_objective(x, cost, 0.0, 0)
    m.update()
    return m


def build_and_solve(path: str, size: int) -> int:
    """One task of the process pool: its own model, built and solved in the worker."""
    return int(lp_model(path, size).optimize())


def two_threads(data: ModelArrays, options: argparse.Namespace) -> Result:
    """Two models solved one after the other, then two more in two threads;
    then two built and solved one after the other, and two in a pool of two
    processes."""
    library = Library(options.engine, options.fake)
    size = options.thread_size

    def model() -> Any:
        return lp_model(library.path, size)

    def solve(m: Any, statuses: list[int]) -> None:
        statuses.append(m.optimize())

    statuses: list[int] = []
    first, second = model(), model()
    start, cpu = time.perf_counter(), time.process_time()
    solve(first, statuses)
    single = time.perf_counter() - start
    solve(second, statuses)
    sequential = time.perf_counter() - start
    sequential_cores = (time.process_time() - cpu) / sequential

    # Whether another Python thread runs while a solve is in progress.
    ticks = 0
    solving = True

    def count() -> None:
        nonlocal ticks
        while solving:
            ticks += 1
            time.sleep(0.001)

    probe, counter = model(), threading.Thread(target=count)
    counter.start()
    solve(probe, statuses)
    solving = False
    counter.join()

    pair = [model(), model()]
    workers = [threading.Thread(target=solve, args=(m, statuses)) for m in pair]
    start, cpu = time.perf_counter(), time.process_time()
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    parallel = time.perf_counter() - start
    # Near 2 when both solves ran at once on free cores; near 1 on a busy machine.
    cores_used = (time.process_time() - cpu) / parallel

    start = time.perf_counter()
    statuses += [build_and_solve(library.path, size) for _ in range(2)]
    built_sequential = time.perf_counter() - start
    # Spawned, not forked: the solver's own threads may live in this process.
    with ProcessPoolExecutor(2, mp_context=multiprocessing.get_context("spawn")) as pool:
        list(pool.map(abs, range(2)))  # both workers started before the clock
        start = time.perf_counter()
        statuses += pool.map(build_and_solve, [library.path] * 2, [size] * 2)
        processes = time.perf_counter() - start
    if statuses != [1] * 9:
        raise SystemExit(f"measure.py: the models solved with statuses {statuses}, not all optimal")
    # A thread that ran freely would tick about once a millisecond during the solve.
    gil_released = ticks > 0.25 * single * 1000
    print(f"one solve {single:.3f} s; sequential {sequential:.3f} s ({sequential_cores:.2f} cores busy); "
          f"two threads {parallel:.3f} s ({cores_used:.2f} cores busy); probe thread ticked {ticks} times "
          f"during a solve; built and solved: sequential {built_sequential:.3f} s, two processes {processes:.3f} s")
    return {"single": single, "sequential": sequential, "parallel": parallel, "ratio": parallel / sequential,
            "gil_released": gil_released, "ticks": ticks, "size": size, "cores_used": cores_used,
            "sequential_cores": sequential_cores, "built_sequential": built_sequential, "processes": processes,
            "process_ratio": processes / built_sequential}


# ---------------------------------------------------------------- reading a solution


def solved_velarix(n: int) -> Any:
    """n bounded variables with costs, solved on the HiGHS engine: X is readable."""
    import velarix_gurobi_highs

    import velarix_gurobi

    model = velarix_gurobi.Model(name="bench", dll_path=velarix_gurobi_highs.library_path())
    model.set_optimizer_attr("Silent", True)
    ids = model.add_variables(n, lbs=np.zeros(n), ubs=np.ones(n))
    model.set_objective(ids, np.arange(n, dtype=np.float64) % 7 - 3.0, 0.0, 1)
    if model.optimize() != 1:
        raise SystemExit("measure.py: the read model did not solve")
    return model


def check_read(values: Any, n: int) -> None:
    if len(values) != n or values[4] != 1.0 or values[0] != 0.0:
        raise SystemExit(f"measure.py: the read gave {len(values)} values, starting {list(values[:5])}")


def read_x(data: ModelArrays, options: argparse.Namespace, how: str) -> Result:
    """Reading X of every variable: in one get_var_attr call (a list, or into
    a numpy array), or with one get_var_value call per variable."""
    try:
        model = solved_velarix(data.n)
    except ImportError as error:
        raise Unavailable(f"the HiGHS engine is not installed ({error})") from None
    out = np.empty(data.n)

    def build() -> float:
        start = time.perf_counter()
        if how == "list":
            values = model.get_var_attr("X")
        elif how == "numpy":
            values = model.get_var_attr("X", out=out)
        else:
            get = model.get_var_value
            values = [get(i) for i in range(data.n)]
        elapsed = time.perf_counter() - start
        check_read(values, data.n)
        return elapsed

    return best_of(build, options.repeat, options.budget)


def highspy_read_x(data: ModelArrays, options: argparse.Namespace) -> Result:
    """highspy's getSolution().col_value on the same model, solved by HiGHS."""
    import highspy

    h = quiet_highs()
    n = data.n
    h.addVars(n, np.zeros(n), np.ones(n))
    h.changeColsCost(n, np.arange(n, dtype=np.int32), np.arange(n, dtype=np.float64) % 7 - 3.0)
    h.changeObjectiveSense(highspy.ObjSense.kMaximize)
    h.run()

    def build() -> float:
        start = time.perf_counter()
        values = h.getSolution().col_value
        elapsed = time.perf_counter() - start
        check_read(values, n)
        return elapsed

    return best_of(build, options.repeat, options.budget)


CASES: dict[str, Callable[[ModelArrays, argparse.Namespace], Result]] = {
    "read-x-list": lambda data, options: read_x(data, options, "list"),
    "read-x-numpy": lambda data, options: read_x(data, options, "numpy"),
    "read-x-single": lambda data, options: read_x(data, options, "single"),
    "highspy-read-x": highspy_read_x,
    "velarix-lists": lambda data, options: velarix_batches(data, options, as_numpy=False),
    "velarix-numpy": lambda data, options: velarix_batches(data, options, as_numpy=True),
    "velarix-single": velarix_single,
    "read-floor": read_floor,
    "result-lists": result_lists,
    "pyoptinterface-term": pyoptinterface_term,
    "pyoptinterface-matrix": pyoptinterface_matrix,
    "highspy-numpy": highspy_numpy,
    "velarix-set-bounds": velarix_set_bounds,
    "highspy-set-bounds": highspy_set_bounds,
    "gurobipy-term": gurobipy_term,
    "gurobipy-matrix": gurobipy_matrix,
    "memory-lists": lambda data, options: batch_memory(data, options, as_numpy=False),
    "memory-numpy": lambda data, options: batch_memory(data, options, as_numpy=True),
    "threads": two_threads,
}


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--n", type=int, default=200_000, help="variables and rows (default 200000)")
    parser.add_argument("--batch", type=int, default=10_000, help="variables or rows per batch call (default 10000)")
    parser.add_argument("--repeat", type=int, default=3, help="runs at most; the best is reported (default 3)")
    parser.add_argument("--budget", type=float, default=20.0, help="no further run once this many seconds are spent")
    parser.add_argument("--engine", choices=("noop", "highs"), default="noop", help="velarix_gurobi's library")
    parser.add_argument("--fake", help="the no-op library (a release build of the fake solver)")
    parser.add_argument("--read-floor", help="folder holding the built bench_read_floor extension")
    parser.add_argument("--thread-size", type=int, default=1500, help="size of the LP of the threads case")
    parser.add_argument("--log", metavar="FILE", help="velarix-lists on noop: write one run's solver calls to FILE")
    options = parser.parse_args()
    if options.n < 2 * options.batch and options.case.startswith("memory"):
        parser.error("memory cases need --n of at least two batches")
    if min(options.n, options.batch, options.repeat) <= 0:
        parser.error("--n, --batch and --repeat must be positive")

    data = ModelArrays.generate(options.n)
    try:
        result = CASES[options.case](data, options)
    except Unavailable as reason:
        result = {"unavailable": str(reason)}
    result["peak_rss_kib"] = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print("RESULT " + json.dumps(result), flush=True)


if __name__ == "__main__":
    main()
