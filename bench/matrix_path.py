"""The matrix path (add_matrix_variables, add_matrix_constraints) against
highspy and against the C++ floor of the same batch calls, each build in a
process of its own, the contenders taking turns round after round; each
figure is the best of its rounds.

    python3 bench/matrix_path.py [--rounds 5] [--json FILE] [--readme]
    python3 bench/matrix_path.py --quick               small sizes, one round: a check that it runs
    python3 bench/matrix_path.py one CASE ROWS TERMS      one build; prints RESULT {json}

Figures:
- On the HiGHS engine: a sparse model of ROWS rows and as many columns, TERMS
  terms a row (row i: columns i + 0, 1, 7, 13, 29, ... modulo the columns),
  built from the same numpy arrays and handed to HiGHS: velarix_gurobi's
  matrix path and update() against highspy's addCols and addRows. The row
  bounds highspy takes are made before its clock, as are the arrays of both.
- On the no-op library (the fake solver's release build, recording off):
  the matrix path on the benchmark model of compare.py (n variables and n
  three-term rows, model_data.py) against `baseline --batch n --rows batch
  --names off`, the same three solver calls from ready arrays in C++.
- Peak memory of build plus solve at 1,000,000 rows: memory_peak.py's sides
  "engine-matrix" and "highspy" (one run each).

--readme makes the run's figures the published ones: they are stored in
bench/results/matrix-path.json and the table written from them into README.md
and bench/README.md, between the lines `<!-- matrix-path table -->` and
`<!-- /matrix-path table -->` (readme_tables.py).
"""

from __future__ import annotations

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from typing import Any

import numpy as np

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
sys.path.insert(0, str(HERE))

from model_data import ModelArrays  # noqa: E402
from readme_tables import publish  # noqa: E402

OFFSETS = [0, 1, 7, 13, 29, 61, 127, 251, 509, 1021]
COEFFICIENTS = [1.0, -2.0, 0.5, 3.0, -1.0, 2.0, -0.5, 1.5, -3.0, 4.0]
ENGINE_SIZES = [(100_000, 10), (1_000_000, 3)]
NOOP_SIZE = 1_000_000
MEMORY_SIZE = 1_000_000
NOOP_LIBRARY = ROOT / "build" / "bench" / "fake-solver" / "libfakegurobi.so"
BASELINE = ROOT / "build" / "bench" / "baseline"


def sparse_model(rows: int, terms: int) -> dict[str, np.ndarray]:
    i = np.arange(rows, dtype=np.int64)
    index = ((i[:, None] + np.array(OFFSETS[:terms])) % rows).astype(np.int32).ravel()
    return {
        "starts": np.arange(rows + 1, dtype=np.int64) * terms,
        "index": index,
        "value": np.tile(COEFFICIENTS[:terms], rows),
        "lb": np.zeros(rows),
        "ub": (1 + i % 100).astype(np.float64),
        "obj": ((i % 7) - 3).astype(np.float64),
        "sense": np.array(["<", ">", "="])[i % 3],
        "rhs": (i % 10).astype(np.float64),
    }


def timed(work) -> float:
    start = time.perf_counter()
    work()
    return time.perf_counter() - start


def velarix_matrix(m: dict[str, np.ndarray], library: str) -> float:
    import velarix_gurobi

    model = velarix_gurobi.Model(dll_path=library)
    n = m["lb"].size

    def work() -> None:
        model.add_matrix_variables(n, objs=m["obj"], lbs=m["lb"], ubs=m["ub"], vtypes=m.get("vtype"))
        model.add_matrix_constraints((m["starts"], m["index"], m["value"]), m["sense"], m["rhs"])
        model.update()

    return timed(work)


def highspy_batch(m: dict[str, np.ndarray]) -> float:
    import highspy

    h = highspy.Highs()
    h.setOptionValue("output_flag", False)
    n, nnz = m["lb"].size, m["index"].size
    lower = np.where(m["sense"] == "<", -np.inf, m["rhs"])
    upper = np.where(m["sense"] == ">", np.inf, m["rhs"])
    starts = m["starts"][:-1].astype(np.int32)

    no_starts, no_entries = np.zeros(n, dtype=np.int32), np.zeros(0, dtype=np.int32)

    def work() -> None:
        h.addCols(n, m["obj"], m["lb"], m["ub"], 0, no_starts, no_entries, np.zeros(0))
        h.addRows(n, lower, upper, nnz, starts, m["index"], m["value"])

    return timed(work)


def noop_model(n: int) -> dict[str, np.ndarray]:
    data = ModelArrays.generate(n)
    return {
        "starts": np.arange(n + 1, dtype=np.int64) * 3, "index": data.cols.ravel(), "value": data.coeffs.ravel(),
        "lb": data.lb, "ub": data.ub, "vtype": np.array(data.vtype), "obj": None, "sense": data.sense,
        "rhs": data.rhs - data.consts,
    }


def measure_one(case: str, rows: int, terms: int) -> dict[str, Any]:
    if case == "engine-matrix":
        import velarix_gurobi_highs

        return {"seconds": velarix_matrix(sparse_model(rows, terms), velarix_gurobi_highs.library_path())}
    if case == "highspy":
        return {"seconds": highspy_batch(sparse_model(rows, terms))}
    if case == "noop-matrix":
        import ctypes

        ctypes.CDLL(str(NOOP_LIBRARY)).fake_set_recording(0)
        return {"seconds": velarix_matrix(noop_model(rows), str(NOOP_LIBRARY))}
    raise SystemExit(f"matrix_path.py: unknown case {case}")


def run_case(case: str, rows: int, terms: int) -> float | None:
    if case == "noop-floor":
        command = [str(BASELINE), "--dll-path", str(NOOP_LIBRARY), "--n", str(rows), "--batch", str(rows),
                   "--rows", "batch", "--names", "off", "--repeat", "1"]
        prefix = "RESULT seconds="
    else:
        command = [sys.executable, str(Path(__file__).resolve()), "one", case, str(rows), str(terms)]
        prefix = "RESULT "
    done = subprocess.run(command, capture_output=True, text=True)
    lines = [line for line in done.stdout.splitlines() if line.startswith(prefix)]
    if done.returncode != 0 or not lines:
        print(f"   {case} failed: {(done.stderr.strip().splitlines() or ['no output'])[-1]}", file=sys.stderr)
        return None
    if case == "noop-floor":
        return float(lines[-1][len(prefix):].split()[0])
    return json.loads(lines[-1][len(prefix):])["seconds"]


def alternating(pairs: list[tuple[str, str, int, int]], rounds: int) -> tuple[dict[str, list[float]], list[float]]:
    """Every case of every pair once per round, in turn; every time kept, and the
    one-minute load average before each process."""
    times: dict[str, list[float]] = {}
    loads: list[float] = []
    for round_number in range(rounds):
        for ours, theirs, rows, terms in pairs:
            for case in (ours, theirs):
                loads.append(os.getloadavg()[0])
                seconds = run_case(case, rows, terms)
                if seconds is not None:
                    times.setdefault(f"{case} {rows}x{terms}", []).append(seconds)
        print(f"round {round_number + 1} of {rounds} done", flush=True)
    return times, loads


def memory(n: int) -> dict[str, Any]:
    with tempfile.TemporaryDirectory() as folder:
        figures = Path(folder) / "memory.json"
        done = subprocess.run([sys.executable, str(HERE / "memory_peak.py"), "--n", str(n), "--sides",
                               "engine-matrix,highspy", "--json", str(figures)], capture_output=True, text=True)
        print(done.stdout, end="")
        return json.loads(figures.read_text()) if done.returncode == 0 and figures.exists() else {}


def table(figures: dict[str, Any]) -> str:
    """The table of a run's figures: {"rounds", "times", "memory", "load": {"low", "high", "end"}, "cores"}."""
    times, peaks = figures["times"], figures["memory"]

    def best(key: str) -> float | None:
        return min(times[key]) if times.get(key) else None

    lines = ["| figure | velarix_gurobi, matrix | peer | ratio | target |", "| --- | ---: | ---: | ---: | --- |"]

    def row(label: str, ours: float | None, theirs: float | None, peer: str, target: float, unit: str = "s") -> None:
        if ours is None or theirs is None:
            lines.append(f"| {label} | n/a | n/a | | at most {target}x |")
            return
        ratio = ours / theirs
        shown = (lambda v: f"{v:.3f} s") if unit == "s" else (lambda v: f"{v / 1024:.0f} MiB")
        verdict = "met" if ratio <= target else "NOT MET"
        lines.append(f"| {label} | {shown(ours)} | {shown(theirs)} ({peer}) | {ratio:.2f}x | at most {target}x: {verdict} |")

    for rows, terms in figures["engine_sizes"]:
        row(f"engine: {rows:,} rows x {terms} terms, build + update", best(f"engine-matrix {rows}x{terms}"),
            best(f"highspy {rows}x{terms}"), "highspy addCols + addRows", 1.0)
    noop, memory_size = figures["noop_size"], figures["memory_size"]
    row(f"no-op library: {noop:,} rows x 3 terms, build + update", best(f"noop-matrix {noop}x3"),
        best(f"noop-floor {noop}x3"), "C++ floor, same 3 calls", 1.1)
    ours, theirs = peaks.get("engine-matrix", {}), peaks.get("highspy", {})
    row(f"peak memory, build + solve, {memory_size:,} rows", ours.get("peak_kib"), theirs.get("peak_kib"),
        "highspy", 1.0, unit="KiB")
    load = figures["load"]
    lines.append("")
    lines.append(f"Best of {figures['rounds']} alternating processes per time; memory one run each. Load average "
                 f"(one minute) {load['low']:.1f} to {load['high']:.1f} over the run and "
                 f"{', '.join(f'{v:.1f}' for v in load['end'])} at its end, on {figures['cores']} cores.")
    return "\n".join(lines)


def main() -> None:
    if len(sys.argv) > 1 and sys.argv[1] == "one":
        case, rows, terms = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
        print("RESULT " + json.dumps(measure_one(case, rows, terms)), flush=True)
        return
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--json", type=Path, help="write every time here")
    parser.add_argument("--readme", action="store_true", help="write the table into README.md and bench/README.md")
    parser.add_argument("--quick", action="store_true", help="sizes of 20,000 rows, one round")
    options = parser.parse_args()
    global NOOP_SIZE, MEMORY_SIZE
    if options.quick:
        ENGINE_SIZES[:] = [(20_000, 10), (20_000, 3)]
        NOOP_SIZE = MEMORY_SIZE = 20_000
        options.rounds = 1
    if not NOOP_LIBRARY.exists() or not BASELINE.exists():
        raise SystemExit("matrix_path.py: build the no-op library and the baseline first: "
                         "cmake -S bench -B build/bench && cmake --build build/bench")
    pairs = [("engine-matrix", "highspy", rows, terms) for rows, terms in ENGINE_SIZES]
    pairs.append(("noop-matrix", "noop-floor", NOOP_SIZE, 3))
    times, loads = alternating(pairs, options.rounds)
    peaks = memory(MEMORY_SIZE)
    figures = {"rounds": options.rounds, "engine_sizes": ENGINE_SIZES, "noop_size": NOOP_SIZE,
               "memory_size": MEMORY_SIZE, "times": times, "memory": peaks,
               "load": {"low": min(loads), "high": max(loads), "end": list(os.getloadavg())},
               "cores": os.cpu_count()}
    text = table(figures)
    print(text)
    if options.json:
        options.json.write_text(json.dumps(figures, indent=1))
    if options.readme:
        publish("matrix-path", figures, {"bench": text, "root": text})


if __name__ == "__main__":
    main()
