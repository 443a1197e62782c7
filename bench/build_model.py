"""Time building a large model through velarix_gurobi.Model.

The model: N variables added with add_variables in batches of B (lower bound
0, upper bound 1 + i % 100, type "I" for every tenth variable and "C"
otherwise), then N constraints of three terms added with add_constraints in
batches of B: row i is  x[i] - 2 x[(i+1)%N] + 0.5 x[(i+7)%N]  with the senses
"<", ">", "=" in turn and right-hand side i % 10. The names are the module's
defaults ("x<i>", "c<i>") unless --names passes them as lists.

The Python lists are generated once, before the clock starts, and reused by
every run; a run times the add_variables and add_constraints calls alone, not
the Model's construction or destruction. The best of --repeat runs is
reported, with the process's peak resident set size.

On the fake solver, --log FILE keeps the fake's call recording on and writes
the calls of one run's timed part to FILE as JSON, for comparison with what
the C++ baseline makes (bench/run.sh does); otherwise recording is turned off.

The last line of output is machine-readable:
    RESULT python_seconds=<best> peak_rss_kib=<kib> data_rss_kib=<kib> solver_calls=<n>
"""

from __future__ import annotations

import argparse
import ctypes
import gc
import glob
import importlib.util
import os
import resource
import sys
import time
from pathlib import Path
from typing import Any

import velarix_gurobi

# Keyword arguments of one add_variables or add_constraints call.
CallArguments = dict[str, Any]

REPO_ROOT = Path(__file__).resolve().parent.parent
# A release build made by bench/run.sh first; the tests' debug build as a fallback.
FAKE_CANDIDATES = (
    REPO_ROOT / "build" / "bench" / "fake-solver" / "libfakegurobi.so",
    REPO_ROOT / "build" / "test-support" / "fake-solver" / "libfakegurobi.so",
)


def real_library_path() -> str | None:
    """The real solver library: under $GUROBI_HOME/lib, else the one a pip gurobipy carries."""
    home = os.environ.get("GUROBI_HOME")
    if home:
        found = sorted(glob.glob(os.path.join(home, "lib", "libgurobi*.so")))
        found = [path for path in found if "_light" not in os.path.basename(path)]
        if found:
            return found[0]
    spec = importlib.util.find_spec("gurobipy")  # located, never imported
    if spec is None or not spec.submodule_search_locations:
        return None
    for location in spec.submodule_search_locations:
        found = sorted(glob.glob(os.path.join(location, ".libs", "libgurobi*.so")))
        if found:
            return found[0]
    return None


def refusal_of(path: str) -> str | None:
    """Why a Model cannot be built on the library at `path`, or None if it can."""
    # The module reports a failed construction on fd 2 as well; the probe keeps it quiet.
    saved = os.dup(2)
    try:
        with open(os.devnull, "wb") as devnull:
            os.dup2(devnull.fileno(), 2)
            try:
                velarix_gurobi.Model(dll_path=path)
            except BaseException as error:  # the fatal construction failure derives from BaseException
                if isinstance(error, (KeyboardInterrupt, SystemExit)):
                    raise
                return str(error)
            finally:
                os.dup2(saved, 2)
    finally:
        os.close(saved)
    return None


def choose_library(requested: str | None) -> tuple[str, str]:
    """The library to build on, and why it was chosen."""
    if requested:
        refusal = refusal_of(requested)
        if refusal is not None:
            sys.exit(f"build_model.py: no model can be built on {requested}: {refusal}")
        return requested, "given by --dll-path"
    real = real_library_path()
    reason = "no real solver library found"
    if real is not None:
        refusal = refusal_of(real)
        if refusal is None:
            return real, "the real solver library starts an environment for this module"
        reason = f"the real solver library ({real}) refuses this module: {refusal}"
    for fake in FAKE_CANDIDATES:
        if fake.exists():
            return str(fake), reason + "; the fake solver stands in"
    sys.exit(f"build_model.py: {reason}, and no fake solver is built (run bench/run.sh)")


class FakeControl:
    """The fake solver's control API, when the library is the fake; inert otherwise.

    Holding the library open also keeps it loaded between Models, so the fake's
    state (recording off) outlives each Model's dlclose.
    """

    def __init__(self, path: str) -> None:
        self._library = ctypes.CDLL(path)
        self.is_fake = hasattr(self._library, "fake_set_recording")
        if self.is_fake:
            self._library.fake_set_recording.argtypes = (ctypes.c_int,)
            self._library.fake_call_count.restype = ctypes.c_longlong
            self._library.fake_log_json.restype = ctypes.c_char_p

    def stop_recording(self) -> None:
        if self.is_fake:
            self._library.fake_set_recording(0)

    def clear_log(self) -> None:
        if self.is_fake:
            self._library.fake_clear_log()

    def log_json(self) -> bytes:
        return bytes(self._library.fake_log_json())

    def call_count(self) -> int:
        return int(self._library.fake_call_count())


def batches(n: int, size: int) -> list[range]:
    return [range(first, min(first + size, n)) for first in range(0, n, size)]


def variable_batches(n: int, size: int, with_names: bool) -> list[CallArguments]:
    out = []
    for rows in batches(n, size):
        arguments = {
            "n": len(rows),
            "lbs": [0.0 for _ in rows],
            "ubs": [float(1 + i % 100) for i in rows],
            "vtypes": ["I" if i % 10 == 0 else "C" for i in rows],
        }
        if with_names:
            arguments["names"] = [f"x{i}" for i in rows]
        out.append(arguments)
    return out


def constraint_batches(n: int, size: int, with_names: bool) -> list[CallArguments]:
    senses = ("<", ">", "=")
    out = []
    for rows in batches(n, size):
        arguments = {
            "fs_vars": [[i, (i + 1) % n, (i + 7) % n] for i in rows],
            "fs_coeffs": [[1.0, -2.0, 0.5] for _ in rows],
            "fs_consts": [0.0 for _ in rows],
            "senses": [senses[i % 3] for i in rows],
            "rhss": [float(i % 10) for i in rows],
        }
        if with_names:
            arguments["names"] = [f"c{i}" for i in rows]
        out.append(arguments)
    return out


def current_rss_kib() -> int:
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") // 1024


def build_once(path: str, control: FakeControl, variables: list[CallArguments], constraints: list[CallArguments], n: int,
               log: str | None) -> float:
    model = velarix_gurobi.Model(name="bench", dll_path=path)
    control.clear_log()
    start = time.perf_counter()
    for arguments in variables:
        ids = model.add_variables(**arguments)
    for arguments in constraints:
        indices = model.add_constraints(**arguments)
    elapsed = time.perf_counter() - start
    if log:
        Path(log).write_bytes(control.log_json())
    # The last batch's ids show that every variable and row went in.
    if n and (ids[-1] != n - 1 or indices[-1] != n - 1):
        sys.exit(f"build_model.py: expected last ids {n - 1}, got {ids[-1]} and {indices[-1]}")
    del model
    return elapsed


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--dll-path", help="solver library (default: the real one if it accepts us, else the fake)")
    parser.add_argument("--n", type=int, default=1_000_000, help="variables and constraints (default 1000000)")
    parser.add_argument("--batch", type=int, default=10_000, help="variables or rows per call (default 10000)")
    parser.add_argument("--repeat", type=int, default=5, help="runs; the best is reported (default 5)")
    parser.add_argument("--names", action="store_true", help="pass the names as lists instead of using the defaults")
    parser.add_argument("--log", metavar="FILE", help="fake solver only: write one run's timed calls to FILE")
    options = parser.parse_args()
    if options.n <= 0 or options.batch <= 0 or options.repeat <= 0:
        parser.error("--n, --batch and --repeat must be positive")

    path, reason = choose_library(options.dll_path)
    control = FakeControl(path)
    print(f"library: {path}")
    print(f"  chosen because {reason}")
    if control.is_fake and options.log:
        options.repeat = 1
        print(f"  fake solver detected: recording the calls of one run into {options.log}")
    elif control.is_fake:
        control.stop_recording()
        print("  fake solver detected: call recording turned off")
    elif options.log:
        parser.error("--log needs the fake solver")

    variables = variable_batches(options.n, options.batch, options.names)
    constraints = constraint_batches(options.n, options.batch, options.names)
    data_rss = current_rss_kib()
    print(f"generated the lists (untimed): resident set {data_rss / 1024:.0f} MiB")

    best = float("inf")
    calls: int | None = None
    for run in range(options.repeat):
        gc.collect()
        before = control.call_count() if control.is_fake else 0
        seconds = build_once(path, control, variables, constraints, options.n, options.log)
        if control.is_fake:
            # Construction adds 4 calls and destruction 1; the rest were timed.
            calls = control.call_count() - before - 5
        print(f"run {run + 1}: {seconds:.3f} s")
        best = min(best, seconds)

    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss  # KiB on Linux
    print(f"n={options.n} batch={options.batch} names={'lists' if options.names else 'default'}: "
          f"best of {options.repeat} = {best:.3f} s, peak RSS {peak / 1024:.0f} MiB")
    print(f"RESULT python_seconds={best:.6f} peak_rss_kib={peak} data_rss_kib={data_rss} "
          f"solver_calls={calls if calls is not None else 'unknown'}")


if __name__ == "__main__":
    main()
