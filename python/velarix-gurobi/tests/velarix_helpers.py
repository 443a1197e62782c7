"""Constants and checks that several test files share.

A module of its own, not conftest.py: another test folder of this repository has
a conftest too, and `from conftest import ...` would find whichever came first.
"""

from __future__ import annotations

import os
import re

PREFIX = "construction step returned an error where a result was expected: "
# What Model() without dll_path writes to file descriptor 1 before it searches.
SEARCH_NOTICE = ("No DLL path provided, attempting to load Gurobi library from environment variables"
                 " and common locations.\n")
# Where the module looks after GUROBI_HOME; fallback tests need them absent.
FIXED_INSTALL_PATHS = ("/usr/local/gurobi1203/lib/libgurobi1203.so", "/opt/gurobi1203/lib/libgurobi1203.so")


class IndexLike:
    """Neither int nor float: only __index__ converts it."""

    def __init__(self, value: int) -> None:
        self.value = value

    def __index__(self) -> int:
        return self.value


def mapped(path: str | os.PathLike[str]) -> bool:
    """Whether any part of the file is mapped into this process."""
    target = os.path.realpath(path)
    with open("/proc/self/maps") as maps:
        return any(line.rstrip("\n").endswith(" " + target) for line in maps)


def fatal_notice(message: str) -> str:
    """The one line on file descriptor 2 that comes before the fatal exception."""
    return r"velarix_gurobi: internal failure at [^:\n]+\.cpp:\d+: " + re.escape(message) + "\n"


def hard_knapsack(library_path: str, time_limit: float):
    """A model and its 40 binaries: four knapsack rows, far beyond a minute for
    HiGHS to close, an incumbent found at once; the time limit ends the solve."""
    import random

    import velarix_gurobi

    rnd = random.Random(2)
    model = velarix_gurobi.Model(dll_path=library_path)
    model.set_optimizer_attr("Silent", True)
    model.set_optimizer_attr("TimeLimit", time_limit)
    x = model.add_variables(40, vtypes=["B"] * 40)
    totals = [0] * 40
    for _ in range(4):
        weights = [rnd.randint(0, 99) for _ in range(40)]
        model.add_constraint(x, [float(w) for w in weights], 0.0, "<", float(sum(weights) // 2))
        totals = [t + w for t, w in zip(totals, weights)]
    model.set_objective(x, [float(t) for t in totals], 0.0, 1)
    return model, x
