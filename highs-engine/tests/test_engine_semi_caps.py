"""An optimum with a semi-continuous column at its cap is solved again with the
cap raised (the semi column's infinite end is capped in its switch row). A raise
only relaxes the model, so an answer worse than the optimum before it is
HiGHS's noise or failure: within the solve's own tolerances of the earlier
optimum the earlier optimum stands; 12 only where no answer can be trusted.

A stand-in HiGHS reports the objective of every solve whose switch rows carry a
cap of 1e9 or more 6e-9 relative worse than it is, as HiGHS 1.16.1 did on a
222-column model (571.691317101 at the first cap, 571.691320648 after the
raise): the engine gave up with 12 where Gurobi solves it."""

from __future__ import annotations

import json
import os
import subprocess
import sys
from collections.abc import Callable
from pathlib import Path

import pytest

NOISY_AFTER_A_RAISE = r"""
#include <math.h>
typedef HighsInt (*AddRows)(void*, HighsInt, const double*, const double*, HighsInt, const HighsInt*,
                            const HighsInt*, const double*);
typedef double (*ObjectiveValue)(const void*);
static int raised;  /* the last switch rows added carry a cap of 1e9 or more */

static void* real(const char* name) { return dlsym(dlopen(REAL_HIGHS, RTLD_NOW | RTLD_NOLOAD), name); }

HighsInt Highs_addRows(void* highs, HighsInt n, const double* lower, const double* upper, HighsInt nz,
                       const HighsInt* start, const HighsInt* index, const double* value) {
    int big = 0, cap = 0;
    for (HighsInt k = 0; k < nz; ++k) {
        big |= fabs(value[k]) >= 1e9;
        cap |= fabs(value[k]) >= 1e5;
    }
    if (cap) raised = big;
    return ((AddRows)real("Highs_addRows"))(highs, n, lower, upper, nz, start, index, value);
}

double Highs_getObjectiveValue(const void* highs) {
    double v = ((ObjectiveValue)real("Highs_getObjectiveValue"))(highs);
    return raised ? v - 6e-9 * fabs(v) : v;  /* the models maximise: worse is less */
}
"""

CHILD = """
import json, sys
sys.path.insert(0, {here!r})
from engine_driver import load, open_env, Model, ok
INF = float("inf")
lib = load()
outcomes = {{}}
with open_env(lib) as env:
    for name, (presolve, cost) in {cases!r}.items():
        m = Model(lib, env)
        # max y + 0.5 z: y <= s, s + z >= 3, s semi on [2, inf) with cost `cost`, y <= 10, z integer <= 5.
        ok(m.add_vars(3, lb=[2, 0, 0], ub=[INF, 10, 5], vtype="SCI"))
        ok(m.add_constr([1, 0], [1, -1], "<", 0))
        ok(m.add_constr([0, 2], [1, 1], ">", 3))
        m.set_objective([cost, 1, 0.5], -1)
        m.env.set("MIPGap", 0.0)
        m.env.set("Presolve", presolve)
        status = m.optimize()
        outcomes[name] = [status, m.dbl_attr("ObjVal") if m.int_attr("SolCount") else None]
        m.free()
print(json.dumps(outcomes))
"""

# Without presolve HiGHS leaves s at its cap of 1e6, and the engine raises it; with presolve it does not.
CASES = {"s at its cap": (0, 0.0), "s below its cap": (-1, 0.0)}
OPTIMA = {"s at its cap": 12.5, "s below its cap": 12.5}


@pytest.fixture(scope="module")
def noisy_highs(stand_in_highs: Callable[[str], str]) -> str:
    return stand_in_highs(NOISY_AFTER_A_RAISE)


@pytest.mark.parametrize("highs", ["real", "noisy after a raise"])
def test_a_raise_within_the_tolerances_keeps_the_earlier_optimum(noisy_highs: str, highs: str) -> None:
    environ = dict(os.environ)
    if highs != "real":
        environ["VELARIX_HIGHS_LIBRARY"] = noisy_highs
    script = CHILD.format(here=str(Path(__file__).parent), cases=CASES)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=environ, timeout=120)
    assert done.returncode == 0, done.stderr
    outcomes = json.loads(done.stdout)
    assert {name: status for name, (status, _) in outcomes.items()} == {name: 2 for name in CASES}
    for name, (_, objective) in outcomes.items():
        # The optimum before the raise, exactly as HiGHS found it.
        assert objective == pytest.approx(OPTIMA[name], rel=1e-12), name
