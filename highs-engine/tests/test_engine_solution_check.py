"""A point HiGHS calls optimal is checked against the model the user built
before the engine reports it. A stand-in HiGHS, which moves the first value of
every solution it hands back by 0.5 and passes everything else to the real
library, makes each check fail in turn: the answer is 12 with no solution,
never 2 with a point off the model."""

from __future__ import annotations

import json
import os
import subprocess
import sys
from collections.abc import Callable
from pathlib import Path

import pytest
from solver_contract import ERROR

SHIFTED_SOLUTIONS = r"""
typedef HighsInt (*GetSolution)(const void*, double*, double*, double*, double*);

HighsInt Highs_getSolution(const void* highs, double* col_value, double* col_dual, double* row_value,
                           double* row_dual) {
    static GetSolution real;
    if (real == 0) real = (GetSolution)dlsym(dlopen(REAL_HIGHS, RTLD_NOW | RTLD_NOLOAD), "Highs_getSolution");
    HighsInt status = real(highs, col_value, col_dual, row_value, row_dual);
    if (col_value != 0) col_value[0] += 0.5;
    return status;
}
"""

CHILD = """
import json, sys
sys.path.insert(0, {here!r})
from engine_driver import load, open_env, Model, SolverError, ok
lib = load()
outcomes = {{}}
with open_env(lib) as env:
    for name, (vtype, obj, sense, rows) in {cases!r}.items():
        m = Model(lib, env)
        ok(m.add_vars(1, ub=[10.0], vtype=vtype, obj=[obj]))
        for ind, val, s, rhs in rows:
            ok(m.add_constr(ind, val, s, rhs))
        ok(lib.GRBsetintattr(m.handle, b"ModelSense", sense))
        status = m.optimize()
        try:
            x = m.element("X", 0)
        except SolverError as refused:
            x = refused.code
        outcomes[name] = [status, m.int_attr("SolCount"), x]
        m.free()
print(json.dumps(outcomes))
"""

# Each breaks one check once its point is moved by 0.5; each optimum is 2 on the real HiGHS.
CASES = {
    "row": ("C", 1.0, -1, [([0], [1.0], "<", 3.0)]),  # x = 3.5 breaks x <= 3
    "bound": ("C", 1.0, -1, []),  # x = 10.5 breaks x <= 10
    "integrality": ("I", 1.0, -1, [([0], [2.0], "<", 9.0)]),  # x = 4.5 is not whole
    "objective": ("C", 1.0, 1, []),  # x = 0.5 fits, but its objective is not the one reported
}


@pytest.fixture(scope="module")
def shifted_highs(stand_in_highs: Callable[[str], str]) -> str:
    return stand_in_highs(SHIFTED_SOLUTIONS)


@pytest.mark.parametrize("highs", ["real", "shifted"])
def test_a_point_off_the_model_is_never_optimal(shifted_highs: str, highs: str) -> None:
    environ = dict(os.environ)
    if highs == "shifted":
        environ["VELARIX_HIGHS_LIBRARY"] = shifted_highs
    script = CHILD.format(here=str(Path(__file__).parent), cases=CASES)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=environ, timeout=120)
    assert done.returncode == 0, done.stderr
    outcomes = json.loads(done.stdout)
    if highs == "real":
        assert {name: outcome[:2] for name, outcome in outcomes.items()} == {name: [2, 1] for name in CASES}
    else:
        assert outcomes == {name: [12, 0, ERROR.DATA_NOT_AVAILABLE] for name in CASES}
