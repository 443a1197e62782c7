"""Reading model files: the engine's GRBreadmodel against highspy's readModel.

    python3 bench/read_files.py [--rounds 5] [--files F ...] [--generated N ...]

Both read the same files, each side in a process of its own, the two sides in
turn for --rounds rounds; per file the best time of each side counts. The
clock runs over the read alone: for the engine, GRBreadmodel (the model it
hands back is freed after the clock stops); for highspy, Highs.readModel on a
Highs made before the clock. Each process reads the first file once before
any clock runs, so that neither side's first read pays for loading. Files: the Netlib and MIPLIB instances in
bench/data and examples/data, plus MIP models of N columns generated with
random sparse rows and written as MPS by HiGHS (--generated, default 100000).

The last line of output is machine-readable:  RESULT {json}
"""

from __future__ import annotations

import argparse
import ctypes
import json
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent


def engine_times(files: list[str], repeat: int) -> dict[str, float]:
    import velarix_gurobi_highs

    lib = ctypes.CDLL(velarix_gurobi_highs.library_path())
    lib.GRBloadenv.argtypes = [ctypes.POINTER(ctypes.c_void_p), ctypes.c_char_p]
    lib.GRBsetintparam.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.GRBreadmodel.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p)]
    lib.GRBfreemodel.argtypes = [ctypes.c_void_p]
    lib.GRBfreeenv.argtypes = [ctypes.c_void_p]
    env = ctypes.c_void_p()
    if lib.GRBloadenv(ctypes.byref(env), None) != 0:
        raise SystemExit("the engine started no environment")
    lib.GRBsetintparam(env, b"OutputFlag", 0)
    warm_up = ctypes.c_void_p()
    if lib.GRBreadmodel(env, files[0].encode(), ctypes.byref(warm_up)) == 0:
        lib.GRBfreemodel(warm_up)
    times = {}
    for path in files:
        best = float("inf")
        for _ in range(repeat):
            model = ctypes.c_void_p()
            start = time.perf_counter()
            code = lib.GRBreadmodel(env, path.encode(), ctypes.byref(model))
            seconds = time.perf_counter() - start
            if code != 0:
                raise SystemExit(f"GRBreadmodel {path}: {code}")
            lib.GRBfreemodel(model)
            best = min(best, seconds)
        times[path] = best
    lib.GRBfreeenv(env)
    return times


def highspy_times(files: list[str], repeat: int) -> dict[str, float]:
    import highspy

    warm_up = highspy.Highs()
    warm_up.setOptionValue("output_flag", False)
    warm_up.readModel(files[0])
    times = {}
    for path in files:
        best = float("inf")
        for _ in range(repeat):
            h = highspy.Highs()
            h.setOptionValue("output_flag", False)
            start = time.perf_counter()
            status = h.readModel(path)
            seconds = time.perf_counter() - start
            if status == highspy.HighsStatus.kError:
                raise SystemExit(f"readModel {path}: {status}")
            best = min(best, seconds)
        times[path] = best
    return times


def generate(folder: Path, columns: int) -> str:
    """A MIP of `columns` columns and as many rows of four random entries, written by HiGHS."""
    import highspy
    import numpy as np

    rng = np.random.default_rng(columns)
    n = columns
    h = highspy.Highs()
    h.setOptionValue("output_flag", False)
    h.addVars(n, np.zeros(n), rng.integers(1, 100, n).astype(float))
    h.changeColsCost(n, np.arange(n, dtype=np.int32), rng.normal(size=n))
    h.changeColsIntegrality(n // 2, np.arange(n // 2, dtype=np.int32),
                            np.full(n // 2, highspy.HighsVarType.kInteger))
    starts = np.arange(0, 4 * n, 4, dtype=np.int32)
    index = np.sort(rng.integers(0, n, (n, 4)), axis=1)
    index = np.where(np.diff(index, axis=1, prepend=-1) == 0, (index + 1) % n, index).astype(np.int32).ravel()
    h.addRows(n, np.full(n, -np.inf), rng.integers(10, 200, n).astype(float), 4 * n, starts, index,
              rng.integers(1, 9, 4 * n).astype(float))
    path = folder / f"generated-{columns}.mps"
    h.writeModel(str(path))
    return str(path)


def one_side(side: str, files: list[str], repeat: int) -> dict[str, float]:
    """The side's times, from a process of its own."""
    done = subprocess.run([sys.executable, __file__, "--side", side, "--repeat", str(repeat), "--files", *files],
                          capture_output=True, text=True, check=True)
    return json.loads(done.stdout.splitlines()[-1])


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--repeat", type=int, default=1, help="reads of each file per process")
    parser.add_argument("--files", nargs="*")
    parser.add_argument("--generated", type=int, nargs="*", default=[100000])
    parser.add_argument("--side", choices=["engine", "highspy"], help=argparse.SUPPRESS)
    options = parser.parse_args()
    if options.side is not None:
        times = (engine_times if options.side == "engine" else highspy_times)(options.files, options.repeat)
        print(json.dumps(times))
        return

    with tempfile.TemporaryDirectory() as folder:
        files = options.files or sorted(
            str(p) for d in (HERE / "data", ROOT / "examples" / "data") for p in d.glob("*.mps*"))
        files += [generate(Path(folder), n) for n in options.generated]
        best: dict[str, dict[str, float]] = {"engine": {}, "highspy": {}}
        for _ in range(options.rounds):
            for side in ("engine", "highspy"):
                for path, seconds in one_side(side, files, options.repeat).items():
                    best[side][path] = min(seconds, best[side].get(path, float("inf")))
        print(f"{'file':32} {'engine s':>10} {'highspy s':>10} {'ratio':>7}")
        for path in files:
            e, h = best["engine"][path], best["highspy"][path]
            print(f"{Path(path).name:32} {e:10.5f} {h:10.5f} {e / h:7.2f}")
        total_e, total_h = sum(best["engine"].values()), sum(best["highspy"].values())
        print(f"{'all ' + str(len(files)) + ' files':32} {total_e:10.5f} {total_h:10.5f} {total_e / total_h:7.2f}")
        result = {"files": {Path(p).name: [best["engine"][p], best["highspy"][p]] for p in files},
                  "engine": total_e, "highspy": total_h, "ratio": total_e / total_h, "rounds": options.rounds}
        print("RESULT " + json.dumps(result))


if __name__ == "__main__":
    os.environ.setdefault("OMP_NUM_THREADS", "1")
    main()
