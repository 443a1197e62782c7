"""Peak resident memory of building and solving one model, the engine
through velarix_gurobi against highspy, each in a process of its own.

    python3 bench/memory_peak.py [--n N]             both sides and their ratio
    python3 bench/memory_peak.py one SIDE --n N      one side; prints RESULT {json}

The model is the benchmark's n variables and n three-term rows
(model_data.py), as an LP: every variable continuous, every row "<" (its
right-hand side is at least 0, so 0 is a point of it), maximising the sum of
the variables. Both sides build it from the same numpy
arrays (velarix_gurobi's numpy path on the HiGHS engine; highspy's addVars,
addRows) and solve it; the engine loads the same HiGHS release as highspy's
wheel. Each process reports its peak resident set (VmHWM) and the resident
set once the arrays were made, before the library was loaded; both sides
hold the same arrays, so the ratio is that of the whole processes.
"""

from __future__ import annotations

import argparse
import json
import math
import subprocess
import sys
from pathlib import Path
from typing import Any

import numpy as np

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

from model_data import ModelArrays  # noqa: E402

TARGET = 1.2


def memory_kib(field: str) -> int:
    for line in Path("/proc/self/status").read_text().splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1])
    raise SystemExit(f"memory_peak.py: /proc/self/status has no {field}")


def engine_side(data: ModelArrays) -> tuple[int, float | None]:
    import velarix_gurobi
    import velarix_gurobi_highs

    model = velarix_gurobi.Model(name="memory", dll_path=velarix_gurobi_highs.library_path())
    model.set_optimizer_attr("Silent", True)
    ids = model.add_variables(data.n, None, np.full(data.n, "C"), data.lb, data.ub)
    model.add_constraints(data.cols, data.coeffs, data.consts, np.full(data.n, "<"), data.rhs)
    model.set_objective(np.asarray(ids, dtype=np.int32), np.ones(data.n), 0.0, 1)
    model.optimize()
    return model.get_attr("Status"), model.get_objective_value()


def matrix_side(data: ModelArrays) -> tuple[int, float | None]:
    """The engine through the matrix path: three batch calls, no names."""
    import velarix_gurobi
    import velarix_gurobi_highs

    model = velarix_gurobi.Model(name="memory", dll_path=velarix_gurobi_highs.library_path())
    model.set_optimizer_attr("Silent", True)
    model.add_matrix_variables(data.n, objs=1.0, lbs=data.lb, ubs=data.ub)
    starts = np.arange(data.n + 1, dtype=np.int64) * 3
    model.add_matrix_constraints((starts, data.cols.ravel(), data.coeffs.ravel()), "<", data.rhs)
    model.set_matrix_objective(maximize=True)
    model.optimize()
    return model.get_attr("Status"), model.get_objective_value()


def highspy_side(data: ModelArrays) -> tuple[int, float | None]:
    import highspy

    h = highspy.Highs()
    h.setOptionValue("output_flag", False)
    starts = np.arange(data.n, dtype=np.int32) * 3
    h.addVars(data.n, data.lb, data.ub)
    h.changeColsCost(data.n, np.arange(data.n, dtype=np.int32), np.ones(data.n))
    h.changeObjectiveSense(highspy.ObjSense.kMaximize)
    h.addRows(data.n, np.full(data.n, -np.inf), data.rhs, 3 * data.n, starts, data.cols.ravel(), data.coeffs.ravel())
    h.run()
    optimal = h.getModelStatus() == highspy.HighsModelStatus.kOptimal
    return 2 if optimal else -int(h.getModelStatus()), h.getInfo().objective_function_value


SIDES = {"engine": engine_side, "engine-matrix": matrix_side, "highspy": highspy_side}


def measure(side: str, n: int) -> dict[str, Any]:
    data = ModelArrays.generate(n)
    before = memory_kib("VmRSS")
    status, objective = SIDES[side](data)
    return {"peak_kib": memory_kib("VmHWM"), "data_kib": before, "status": status, "objective": objective}


def run_side(side: str, n: int) -> dict[str, Any]:
    done = subprocess.run([sys.executable, __file__, "one", side, "--n", str(n)], capture_output=True, text=True)
    lines = [line for line in done.stdout.splitlines() if line.startswith("RESULT ")]
    if done.returncode != 0 or not lines:
        reason = (done.stderr.strip().splitlines() or ["no output"])[-1]
        return {"unavailable": reason}
    return json.loads(lines[-1][len("RESULT "):])


def main() -> None:
    if len(sys.argv) > 1 and sys.argv[1] == "one":
        parser = argparse.ArgumentParser(prog="memory_peak.py one")
        parser.add_argument("side", choices=sorted(SIDES))
        parser.add_argument("--n", type=int, default=1_000_000)
        options = parser.parse_args(sys.argv[2:])
        print("RESULT " + json.dumps(measure(options.side, options.n)), flush=True)
        return
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--n", type=int, default=1_000_000)
    parser.add_argument("--json", type=Path, help="write the figures here")
    parser.add_argument("--sides", default="engine,highspy", help=f"of {', '.join(SIDES)}; the first is compared with highspy")
    options = parser.parse_args()
    results = {side: run_side(side, options.n) for side in options.sides.split(",")}
    for side, r in results.items():
        if "unavailable" in r:
            print(f"   {side:8} failed: {r['unavailable']}")
        else:
            print(f"   {side:8} peak {r['peak_kib'] / 1024:8.1f} MiB (arrays and interpreter {r['data_kib'] / 1024:.1f} MiB)"
                  f", status {r['status']}, objective {r['objective']}")
    engine, highspy = results[options.sides.split(",")[0]], results.get("highspy", {})
    if "peak_kib" in engine and "peak_kib" in highspy:
        if engine["status"] != 2 or highspy["status"] != 2 or \
                not math.isclose(engine["objective"], highspy["objective"], rel_tol=1e-6):
            print("   the two sides did not both reach the same optimum: the figures below compare different work")
        ratio = engine["peak_kib"] / highspy["peak_kib"]
        above = (engine["peak_kib"] - engine["data_kib"]) / max(1, highspy["peak_kib"] - highspy["data_kib"])
        print(f"peak memory, engine / highspy at n = {options.n}: {ratio:.2f}x ({above:.2f}x above the arrays); "
              f"target at most {TARGET}x: {'met' if ratio <= TARGET else 'NOT MET'}")
    else:
        print(f"peak memory, engine / highspy at n = {options.n}: not measured")
    if options.json:
        options.json.write_text(json.dumps(results, indent=1))


if __name__ == "__main__":
    main()
