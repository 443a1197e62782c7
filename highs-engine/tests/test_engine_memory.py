"""Large models in the engine's memory: columns, rows and names kept exactly
while their arrays grow past a megabyte (where they move to pages of their
own), shrink by deletions and grow again; and running out of memory in the
middle of a large batch returns 10001 and leaves the model as it was: each case
runs in a child process whose address space is capped just before the batch, at
a range of sizes, so that allocation fails at different points of GRBaddvars,
GRBaddconstrs and GRBupdatemodel."""

from __future__ import annotations

import ctypes as C
import json
import os
import resource
import subprocess
import sys
from pathlib import Path
from typing import Any

import pytest
from engine_driver import Model, child_environment, ok
from solver_contract import ERROR

N = 1000  # columns before the batch, each in [0, 10] with cost 1, maximised
BATCH = 200_000  # rows or columns in the batch
K = 5  # nonzeros per row of the row batch


def add_named_batch(lib: C.CDLL, m: Any, first: int, count: int, at: int) -> None:
    """count columns v<i> on [-i, i] with cost i % 7, for i from first, and as
    many rows r<i>: x_i + 2 x_(i+1) <=, >=, = i, where x_i is column at + i - first
    (x_i alone at the batch's end); each kind in one call."""
    ids = range(first, first + count)
    obj = (C.c_double * count)(*[i % 7 for i in ids])
    lb = (C.c_double * count)(*[-float(i) for i in ids])
    ub = (C.c_double * count)(*[float(i) for i in ids])
    ok(lib.GRBaddvars(m.handle, count, 0, None, None, None, obj, lb, ub, None,
                      (C.c_char_p * count)(*[f"v{i}".encode() for i in ids])))
    beg = (C.c_int * count)(*range(0, 2 * count, 2))
    ind = (C.c_int * (2 * count))(*[at + j for k in range(count) for j in (k, min(k + 1, count - 1))])
    val = (C.c_double * (2 * count))(*([1.0, 2.0] * count))
    ok(lib.GRBaddconstrs(m.handle, count, 2 * count, beg, ind, val, "".join("<>="[i % 3] for i in ids).encode(),
                         (C.c_double * count)(*map(float, ids)), (C.c_char_p * count)(*[f"r{i}".encode() for i in ids])))


def test_large_arrays_keep_every_value(engine_model: Model) -> None:
    lib, m = engine_model.lib, engine_model
    kept = list(range(0, 300_000))  # the ids of the columns (and rows) the model holds, in order
    for first in range(0, 300_000, 60_000):  # doubles past a megabyte at the third batch
        add_named_batch(lib, m, first, 60_000, first)
    m.update()

    def check() -> None:
        assert m.values("dbl", "LB") == [-float(i) for i in kept]
        assert m.values("dbl", "UB") == [float(i) for i in kept]
        assert m.values("dbl", "Obj") == [float(i % 7) for i in kept]
        assert m.values("str", "VarName") == [f"v{i}" for i in kept]
        assert m.values("dbl", "RHS") == [float(i) for i in kept]
        assert m.values("char", "Sense") == ["<>="[i % 3] for i in kept]
        assert m.values("str", "ConstrName") == [f"r{i}" for i in kept]

    check()
    doomed = list(range(0, len(kept), 3))
    ok(lib.GRBdelvars(m.handle, len(doomed), (C.c_int * len(doomed))(*doomed)))
    ok(lib.GRBdelconstrs(m.handle, len(doomed), (C.c_int * len(doomed))(*doomed)))
    m.update()
    kept = [i for k, i in enumerate(kept) if k % 3 != 0]
    check()
    # Grown again after the deletions.
    for first in range(300_000, 420_000, 60_000):
        add_named_batch(lib, m, first, 60_000, len(kept))
        kept += range(first, first + 60_000)
    m.update()
    check()
    # Row i names columns i and i + 1 (only i at the end of its batch); deleted columns leave its rows.
    present = set(kept)
    assert m.int_attr("NumNZs") == sum(len({i, i if (i + 1) % 60_000 == 0 else i + 1} & present) for i in kept)


def address_space() -> int:
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmSize:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmSize in /proc/self/status")


def batch(lib: C.CDLL, handle: object, kind: str) -> list[object]:
    """The arguments of the batch call, built before memory is capped."""
    if kind == "rows":
        # Rows that bind nowhere, but the last: x_{BATCH-1 mod N} <= 5.
        beg = (C.c_int * BATCH)(*range(0, BATCH * K, K))
        ind = (C.c_int * (BATCH * K))(*[(i + k) % N for i in range(BATCH) for k in range(K)])
        val = (C.c_double * (BATCH * K))(*([1.0] * (BATCH * K)))
        val[(BATCH - 1) * K + 1 : BATCH * K] = [0.0] * (K - 1)
        rhs = (C.c_double * BATCH)(*([1000.0] * (BATCH - 1) + [5.0]))
        return [lib.GRBaddconstrs, handle, BATCH, BATCH * K, beg, ind, val, C.create_string_buffer(b"<" * BATCH, BATCH),
                rhs, None]
    # Columns in [0, 1] with cost 2, in no row.
    ones = (C.c_double * BATCH)(*([1.0] * BATCH))
    obj = (C.c_double * BATCH)(*([2.0] * BATCH))
    return [lib.GRBaddvars, handle, BATCH, 0, None, None, None, obj, None, ones, None, None]


def child(extra: int, kind: str) -> None:
    from engine_driver import Model, load, ok, open_env

    lib = load()
    with open_env(lib) as env:
        m = Model(lib, env)
        ok(m.add_vars(N, ub=[10.0] * N, obj=[1.0] * N))
        ok(m.add_constr(list(range(10)), [1.0] * 10, "<", 50.0))
        m.set_objective([1.0] * N, sense=-1)
        assert m.optimize() == 2  # HiGHS's threads start here, not under the cap
        call, *args = batch(lib, m.handle, kind)
        soft, hard = resource.getrlimit(resource.RLIMIT_AS)
        codes = []
        resource.setrlimit(resource.RLIMIT_AS, (address_space() + extra, hard))
        try:
            codes.append(call(*args))
            if codes[-1] == 0:
                codes.append(lib.GRBupdatemodel(m.handle))
        finally:
            resource.setrlimit(resource.RLIMIT_AS, (soft, hard))
        counts = [m.int_attr(a) for a in ("NumVars", "NumConstrs", "NumNZs")]
        status = m.optimize()
        after = [m.int_attr(a) for a in ("NumVars", "NumConstrs", "NumNZs")]
        print(json.dumps({"codes": codes, "counts": counts, "after": after, "status": status,
                          "objective": m.dbl_attr("ObjVal")}))


def sanitized() -> bool:
    return "asan" in os.environ.get("LD_PRELOAD", "")


BEFORE = [N, 1, 10]
AFTER = {"rows": [N, 1 + BATCH, 10 + BATCH * K - (K - 1)], "columns": [N + BATCH, 1, 10]}
OBJECTIVE = {"rows": 10 * (N - 10) + 45, "columns": 10 * (N - 10) + 50 + 2 * BATCH}


# The address space an engine under AddressSanitizer reserves cannot be capped.
@pytest.mark.skipif(sanitized(), reason="a sanitized process cannot run under an address-space limit")
@pytest.mark.parametrize("kind", ["rows", "columns"])
def test_running_out_of_memory_changes_nothing(kind: str) -> None:
    failed_at = set()
    for extra_mb in (0, 3, 6, 12, 24, 40, 256):
        run = subprocess.run([sys.executable, __file__, str(extra_mb << 20), kind], capture_output=True, text=True,
                             cwd=Path(__file__).parent, env=child_environment(), timeout=120)
        assert run.returncode == 0, run.stderr
        outcome = json.loads(run.stdout.splitlines()[-1])
        codes = outcome["codes"]
        assert set(codes) <= {0, ERROR.OUT_OF_MEMORY}, outcome
        if codes[-1] == ERROR.OUT_OF_MEMORY:
            failed_at.add(len(codes))  # 1: the batch call, 2: the update
        # Reads see the model before the batch unless the batch was flushed;
        # the batch that was accepted (and only such a batch) reaches the solve.
        assert outcome["counts"] == (AFTER[kind] if codes == [0, 0] else BEFORE), outcome
        accepted = codes[0] == 0
        assert outcome["after"] == (AFTER[kind] if accepted else BEFORE), outcome
        assert outcome["status"] == 2
        assert outcome["objective"] == (OBJECTIVE[kind] if accepted else 10 * (N - 10) + 50), outcome
    # The sizes reach both places: the batch call and the update.
    assert failed_at == {1, 2}


if __name__ == "__main__":
    child(int(sys.argv[1]), sys.argv[2])
