"""What the HiGHS engine adds to a solve: `optimize()` through velarix_gurobi
on the engine against the same HiGHS library (the libhighs.so the engine
ships with and loads) called directly through its C API, on the same model
file with the options the engine passes at Gurobi's defaults.

    python3 bench/solve_overhead.py [--models all|quick|NAME,...] [--lp-sizes 100,200] [--pairs K] [--readme]

Models: the Netlib and MIPLIB files of examples/data, the regression models
of bench/data, and pyoptinterface's LP benchmark (published_models.py),
written to an MPS file by the engine first. Each model runs in a process of
its own, the two sides taking turns K times or more (small models take
turns until HiGHS's side has spent --budget seconds); each side keeps its best
time.
The clock covers `optimize()` on the engine and `Highs_run` directly; the
file is read before it on both sides (compressed files are unpacked first). The objective values must agree.
--readme makes the run's figures the published ones: stored in
bench/results/solve-overhead.json, their table written into bench/README.md
between `<!-- solve-overhead table -->` and `<!-- /solve-overhead table -->`.
"""

from __future__ import annotations

import argparse
import ctypes
import gzip
import json
import math
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from typing import Any

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

from readme_tables import publish  # noqa: E402

FILES = sorted((HERE.parent / "examples" / "data").glob("*.mps*")) + sorted((HERE / "data").glob("*.mps*"))
QUICK = ["afiro.mps", "flugpl.mps"]
TARGET = 1.03

INT_MAX = 2**31 - 1
INF = math.inf


def engine_options(is_mip: bool) -> dict[str, Any]:
    """The HiGHS options the engine sets on a new model and at a solve with
    Gurobi's default parameters (its parameter table mapped as the engine maps it)."""
    return {
        "output_flag": False, "infinite_bound": INF, "infinite_cost": INF, "large_matrix_value": INF,
        "small_matrix_value": 1e-12, "log_to_console": False, "time_limit": INF, "mip_rel_gap": 1e-4,
        "mip_abs_gap": 1e-10, "random_seed": 0, "presolve": "choose", "allow_unbounded_or_infeasible": not is_mip,
        "primal_feasibility_tolerance": 1e-6, "dual_feasibility_tolerance": 1e-6, "mip_feasibility_tolerance": 1e-5,
        "mip_max_nodes": INT_MAX, "mip_max_improving_sols": 2_000_000_000, "simplex_iteration_limit": INT_MAX,
        "mip_heuristic_effort": 0.05, "run_crossover": "on", "ipm_optimality_tolerance": 1e-8,
        "ipm_iteration_limit": 1000, "simplex_scale_strategy": 1, "solver": "choose", "simplex_strategy": 1,
    }


class DirectHighs:
    """The engine's own libhighs.so through its C API, by ctypes."""

    def __init__(self, library: str) -> None:
        self.lib = ctypes.CDLL(library)
        self.lib.Highs_create.restype = ctypes.c_void_p
        self.lib.Highs_getObjectiveValue.restype = ctypes.c_double
        self.int_t = ctypes.c_int64 if self.lib.Highs_getSizeofHighsInt(None) == 8 else ctypes.c_int32
        for name in ("Highs_readModel", "Highs_run", "Highs_getModelStatus", "Highs_getNumCol",
                     "Highs_getNumRow", "Highs_getNumNz"):
            getattr(self.lib, name).restype = self.int_t
        self.lib.Highs_destroy.argtypes = [ctypes.c_void_p]

    def read(self, path: Path) -> ctypes.c_void_p:
        h = ctypes.c_void_p(self.lib.Highs_create())
        self.lib.Highs_setBoolOptionValue(h, b"output_flag", self.int_t(0))
        if self.lib.Highs_readModel(h, str(path).encode()) < 0:
            raise SystemExit(f"solve_overhead.py: HiGHS could not read {path.name}")
        return h

    def is_mip(self, h: ctypes.c_void_p) -> bool:
        self.lib.Highs_getColIntegrality.restype = self.int_t
        kind = self.int_t()
        for col in range(self.lib.Highs_getNumCol(h)):
            self.lib.Highs_getColIntegrality(h, self.int_t(col), ctypes.byref(kind))
            if kind.value != 0:
                return True
        return False

    def set_options(self, h: ctypes.c_void_p, options: dict[str, Any]) -> None:
        for name, value in options.items():
            key = name.encode()
            if isinstance(value, bool):
                status = self.lib.Highs_setBoolOptionValue(h, key, self.int_t(int(value)))
            elif isinstance(value, int):
                status = self.lib.Highs_setIntOptionValue(h, key, self.int_t(value))
            elif isinstance(value, float):
                status = self.lib.Highs_setDoubleOptionValue(h, key, ctypes.c_double(value))
            else:
                status = self.lib.Highs_setStringOptionValue(h, key, value.encode())
            if status != 0:
                raise SystemExit(f"solve_overhead.py: HiGHS refused the option {name} = {value!r}")

    def solve(self, path: Path) -> tuple[float, float]:
        h = self.read(path)
        try:
            self.set_options(h, engine_options(self.is_mip(h)))
            start = time.perf_counter()
            self.lib.Highs_run(h)
            seconds = time.perf_counter() - start
            return seconds, self.lib.Highs_getObjectiveValue(h)
        finally:
            self.lib.Highs_destroy(h)


def engine_solve(path: Path, engine: str) -> tuple[float, float]:
    import velarix_gurobi

    model = velarix_gurobi.Model.read(str(path), dll_path=engine)
    try:
        model.set_optimizer_attr("Silent", True)
        start = time.perf_counter()
        model.optimize()
        seconds = time.perf_counter() - start
        return seconds, model.get_objective_value()
    finally:
        model.close()


def measure(path: Path, pairs: int, budget: float = 0.0) -> dict[str, Any]:
    import velarix_gurobi_highs

    engine = velarix_gurobi_highs.library_path()
    direct = DirectHighs(str(Path(engine).with_name("libhighs.so")))
    times: dict[str, list[float]] = {"engine": [], "highs": []}
    objectives = {}
    # Small models take more turns, so that a burst of load from other jobs spoils a turn, not the figure.
    while len(times["highs"]) < pairs or (sum(times["highs"]) < budget and len(times["highs"]) < 50):
        for side in ("engine", "highs"):
            seconds, objectives[side] = engine_solve(path, engine) if side == "engine" else direct.solve(path)
            times[side].append(seconds)
    if not math.isclose(objectives["engine"], objectives["highs"], rel_tol=1e-6, abs_tol=1e-6):
        raise SystemExit(f"solve_overhead.py: {path.name}: the engine found {objectives['engine']}, "
                         f"HiGHS {objectives['highs']}")
    engine_best, highs_best = min(times["engine"]), min(times["highs"])
    return {"engine": engine_best, "highs": highs_best, "ratio": engine_best / highs_best,
            "objective": objectives["engine"], "runs": times}


def plain_file(path: Path, folder: Path) -> Path:
    """The model file itself, or a compressed one unpacked into folder (the
    engine reads plain files only)."""
    if path.suffix != ".gz":
        return path
    plain = folder / path.stem
    plain.write_bytes(gzip.decompress(path.read_bytes()))
    return plain


def write_lp(size: int, folder: Path) -> Path:
    """pyoptinterface's LP benchmark of this size as an MPS file, written by the engine."""
    from published import Velarix
    from published_models import lp

    built = Velarix(lp(size), as_numpy=True)
    built.build()
    path = folder / f"lp-{size}.mps"
    built.model.write(str(path))
    return path


def table(results: dict[str, Any]) -> str:
    """The README's table of a run: each model, then the sums over the models measured."""
    lines = ["| model | engine `optimize()` s | HiGHS `Highs_run` s | ratio |", "| --- | ---: | ---: | ---: |"]
    for name, r in results.items():
        lines.append(f"| {name} | {r['engine']:.4f} | {r['highs']:.4f} | {r['ratio']:.2f}x |" if "engine" in r else
                     f"| {name} | n/a | n/a | {r['unavailable']} |")
    measured = [r for r in results.values() if "engine" in r]
    if measured:
        engine, highs = sum(r["engine"] for r in measured), sum(r["highs"] for r in measured)
        lines.append(f"| all, summed | {engine:.2f} | {highs:.2f} | {engine / highs:.2f}x |")
    return "\n".join(lines)


def main() -> None:
    if len(sys.argv) > 1 and sys.argv[1] == "one":
        result = measure(Path(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]))
        print("RESULT " + json.dumps(result), flush=True)
        return
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--models", default="all", help="all, quick, or file names (e.g. afiro.mps,lseu.mps)")
    parser.add_argument("--lp-sizes", default="100,200", help="sizes of pyoptinterface's LP ('' for none)")
    parser.add_argument("--pairs", type=int, default=3, help="turns each side takes per model, at least")
    parser.add_argument("--budget", type=float, default=2.0,
                        help="more turns (up to 50) until HiGHS's side has spent this many seconds")
    parser.add_argument("--json", type=Path, help="write every figure here")
    parser.add_argument("--readme", action="store_true", help="store the figures and write bench/README.md's table")
    options = parser.parse_args()
    wanted = {"all": None, "quick": set(QUICK)}.get(options.models, set(options.models.split(",")))
    files = [f for f in FILES if wanted is None or f.name in wanted]
    results: dict[str, Any] = {}
    worst = 0.0
    with tempfile.TemporaryDirectory() as scratch:
        files = [plain_file(f, Path(scratch)) for f in files]
        files += [write_lp(int(s), Path(scratch)) for s in options.lp_sizes.split(",") if s]
        print(f"   {'model':26} {'engine s':>9} {'HiGHS s':>9} {'ratio':>7}")
        for path in files:
            done = subprocess.run([sys.executable, __file__, "one", str(path), str(options.pairs), str(options.budget)],
                                  capture_output=True, text=True)
            lines = [line for line in done.stdout.splitlines() if line.startswith("RESULT ")]
            if done.returncode != 0 or not lines:
                reason = (done.stderr.strip().splitlines() or ["no output"])[-1]
                results[path.name] = {"unavailable": reason}
                print(f"   {path.name:26} failed: {reason}")
                worst = INF
                continue
            r = results[path.name] = json.loads(lines[-1][len("RESULT "):])
            worst = max(worst, r["ratio"])
            print(f"   {path.name:26} {r['engine']:9.4f} {r['highs']:9.4f} {r['ratio']:6.2f}x", flush=True)
    total = sum(r["engine"] for r in results.values() if "engine" in r) / \
        sum(r["highs"] for r in results.values() if "highs" in r)
    print(f"engine optimize / HiGHS run, summed over the models: {total:.3f}x; worst model {worst:.2f}x; "
          f"target at most {TARGET}x on each: {'met' if worst <= TARGET else 'NOT MET'}")
    if options.json:
        options.json.write_text(json.dumps(results, indent=1))
    if options.readme:
        publish("solve-overhead", results, {"bench": table(results)})


if __name__ == "__main__":
    main()
