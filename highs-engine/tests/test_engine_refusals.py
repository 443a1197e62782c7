"""A HiGHS call that refuses makes the entry point that caused it return 20003,
and a refused update leaves the model as it was before: a stand-in HiGHS
refuses the function named in VELARIX_TEST_REFUSE (and passes everything else,
and every call while the variable is unset, to the real library)."""

from __future__ import annotations

import json
import os
import subprocess
import sys
from collections.abc import Callable
from pathlib import Path

import pytest
from solver_contract import ERROR

REFUSING = r"""
#include <stdlib.h>
#include <string.h>

static void* real(const char* name) { return dlsym(dlopen(REAL_HIGHS, RTLD_NOW | RTLD_NOLOAD), name); }
static int refused(const char* name) {
    const char* which = getenv("VELARIX_TEST_REFUSE");
    return which != 0 && strcmp(which, name) == 0;
}

#define STAND_IN(name, params, args)                                 \
    HighsInt name params {                                           \
        typedef HighsInt(*Real) params;                              \
        if (refused(#name)) return -1; /* kHighsStatusError */       \
        return ((Real)real(#name)) args;                             \
    }

STAND_IN(Highs_passLp,
         (void* h, HighsInt nc, HighsInt nr, HighsInt nz, HighsInt f, HighsInt s, double o, const double* c,
          const double* cl, const double* cu, const double* rl, const double* ru, const HighsInt* st,
          const HighsInt* ix, const double* v),
         (h, nc, nr, nz, f, s, o, c, cl, cu, rl, ru, st, ix, v))
STAND_IN(Highs_addCols,
         (void* h, HighsInt n, const double* c, const double* l, const double* u, HighsInt nz, const HighsInt* st,
          const HighsInt* ix, const double* v),
         (h, n, c, l, u, nz, st, ix, v))
STAND_IN(Highs_addRows,
         (void* h, HighsInt n, const double* l, const double* u, HighsInt nz, const HighsInt* st,
          const HighsInt* ix, const double* v),
         (h, n, l, u, nz, st, ix, v))
STAND_IN(Highs_changeColsBoundsByRange, (void* h, HighsInt from, HighsInt to, const double* l, const double* u),
         (h, from, to, l, u))
STAND_IN(Highs_changeObjectiveSense, (void* h, HighsInt s), (h, s))
"""

CHILD = """
import ctypes as C, json, os, sys
sys.path.insert(0, {here!r})
from engine_driver import load, open_env, Model, SolverError, ok
lib = load()
which = {which!r}
def reads(m):
    return [m.int_attr("NumVars"), m.int_attr("NumConstrs"), m.element("UB", 0), m.dbl_attr("ObjCon")]
def refused(m, call):
    os.environ["VELARIX_TEST_REFUSE"] = which
    try:
        return getattr(lib, call)(m.handle)
    finally:
        del os.environ["VELARIX_TEST_REFUSE"]
out = {{}}
with open_env(lib) as env:
    m = Model(lib, env)
    ok(m.add_vars(1, ub=[10.0], obj=[1.0]))
    if which == "Highs_passLp":  # the first update, which hands HiGHS the whole model
        out["first load"] = refused(m, "GRBupdatemodel"), m.int_attr("NumVars")
    m.update()
    # Pending: a new column, a new row, a flushed column's bound, the objective constant.
    ok(m.add_vars(1, ub=[10.0], obj=[1.0]))
    ok(m.add_constr([0, 1], [1.0, 1.0], ">", 4.0))
    ok(lib.GRBsetdblattrelement(m.handle, b"UB", 0, 3.0))
    ok(lib.GRBsetdblattr(m.handle, b"ObjCon", 2.0))
    out["update"] = refused(m, "GRBupdatemodel"), reads(m)
    out["optimize"] = refused(m, "GRBoptimize"), reads(m)
    status = m.optimize()
    out["after"] = status, reads(m), m.int_attr("NumNZs"), m.dbl_attr("ObjVal")
print(json.dumps(out))
"""

# The calls of an update, each refused in turn; the last of them comes after
# every other has gone through, so that all must be taken back.
CALLS = ["Highs_passLp", "Highs_addCols", "Highs_changeColsBoundsByRange", "Highs_addRows",
         "Highs_changeObjectiveSense"]


@pytest.fixture(scope="module")
def refusing_highs(stand_in_highs: Callable[[str], str]) -> str:
    return stand_in_highs(REFUSING)


@pytest.mark.parametrize("which", CALLS)
def test_a_refused_update_changes_nothing(refusing_highs: str, which: str) -> None:
    environ = dict(os.environ, VELARIX_HIGHS_LIBRARY=refusing_highs)
    script = CHILD.format(here=str(Path(__file__).parent), which=which)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=environ, timeout=120)
    assert done.returncode == 0, done.stderr
    out = json.loads(done.stdout)
    before = [1, 0, 10.0, 0.0]
    if which == "Highs_passLp":
        assert out["first load"] == [ERROR.INTERNAL, 0]
    else:
        assert out["update"] == [ERROR.INTERNAL, before]
        assert out["optimize"] == [ERROR.INTERNAL, before]
    # Everything pending reached HiGHS once the refusals stopped, and nothing twice:
    # minimising 2 + x + y with x <= 3 and x + y >= 4.
    assert out["after"] == [2, [2, 1, 3.0, 2.0], 2, 6.0]
