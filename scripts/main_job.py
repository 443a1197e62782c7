"""Solve the transportation example on Gurobi when a licensed library starts, else on the HiGHS engine.

    python scripts/main_job.py

Says which engine solved, then runs examples/transportation.py on it and
exits with its code: 0 when it printed the known optimum. Exits 1 when no
engine is there to solve.

Gurobi is tried as Model() finds it by itself (the search of "Finding the
solver library" in docs/reference.md). When that construction fails (no
library, or one whose license refuses this module's environment, error
10009), the engine from the package velarix_gurobi_highs solves instead.
"""

from __future__ import annotations

import contextlib
import ctypes
import os
import subprocess
import sys
from pathlib import Path
from typing import Iterator

import velarix_gurobi

ROOT = Path(__file__).resolve().parents[1]
TRANSPORTATION = ROOT / "examples" / "transportation.py"
LIBRARY_VARIABLE = "VELARIX_GUROBI_LIBRARY"
NO_FALLBACK_VARIABLE = "VELARIX_GUROBI_NO_FALLBACK"
ENGINE = "HiGHS (velarix_gurobi_highs)"


@contextlib.contextmanager
def quiet() -> Iterator[None]:
    """Keeps the module's own notices (search on descriptor 1, failure on 2) out of the job's output.

    The job reports the outcome of the probe itself, in one line.
    """
    sys.stdout.flush()
    sys.stderr.flush()
    saved = [os.dup(1), os.dup(2)]
    try:
        with open(os.devnull, "w") as devnull:
            os.dup2(devnull.fileno(), 1)
            os.dup2(devnull.fileno(), 2)
        yield
    finally:
        for descriptor, copy in zip((1, 2), saved):
            os.dup2(copy, descriptor)
            os.close(copy)


def mapped_solver_library() -> str | None:
    """The solver library a live Model has loaded into this process."""
    with open("/proc/self/maps") as maps:
        for line in maps:
            path = line.split(maxsplit=5)[-1].strip()
            if path.startswith("/") and "gurobi" in os.path.basename(path) and ".so" in path:
                if "velarix_gurobi" not in path:  # the module itself
                    return path
    return None


def gurobi_version(library: str) -> str:
    major, minor, technical = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
    try:
        ctypes.CDLL(library).GRBversion(ctypes.byref(major), ctypes.byref(minor), ctypes.byref(technical))
    except (OSError, AttributeError):
        return "(version unknown)"
    return f"{major.value}.{minor.value}.{technical.value}"


def engine() -> tuple[str | None, str]:
    """(the HiGHS engine's library, its description), or (None, why it is missing)."""
    try:
        import velarix_gurobi_highs
    except ImportError as error:
        return None, f"the HiGHS engine is not installed: {error}"
    return velarix_gurobi_highs.library_path(), ENGINE


def describe(library: str) -> str:
    engine_library, _ = engine()
    if engine_library is not None and os.path.samefile(library, engine_library):
        return ENGINE
    return f"Gurobi {gurobi_version(library)} ({library})"


def try_default() -> tuple[str | None, str]:
    """(the library, its description) when Model() starts an environment by itself; else (None, why not)."""
    # The job chooses the engine itself and says why: Model()'s own fallback stays off for the probe.
    setting = os.environ.get(NO_FALLBACK_VARIABLE)
    os.environ[NO_FALLBACK_VARIABLE] = "1"
    try:
        with quiet():
            model = velarix_gurobi.Model("probe")
    except BaseException as error:  # the module's construction failure derives from BaseException
        if type(error).__name__ != "InternalFailure":
            raise
        return None, str(error)
    finally:
        if setting is None:
            del os.environ[NO_FALLBACK_VARIABLE]
        else:
            os.environ[NO_FALLBACK_VARIABLE] = setting
    library = os.environ.get(LIBRARY_VARIABLE) or mapped_solver_library()
    del model
    if library is None:
        return None, "the library that started could not be identified"
    return library, describe(library)


def main() -> int:
    library, description = try_default()
    if library is None:
        print(f"main-job: no Gurobi environment starts here: {description}", flush=True)
        library, description = engine()
        if library is None:
            print(f"main-job: no engine can solve: {description}", file=sys.stderr)
            return 1
    print(f"engine: {description}", flush=True)
    environment = dict(os.environ, **{LIBRARY_VARIABLE: library})
    return subprocess.run([sys.executable, str(TRANSPORTATION)], env=environment).returncode


if __name__ == "__main__":
    sys.exit(main())
