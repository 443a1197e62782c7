"""Resources over long runs: solver objects, the loaded library, resident memory.

The memory checks measure the plain build: the sanitizer run deselects them
(marker `unsanitized`), since its allocator quarantines freed memory and
LeakSanitizer checks for leaks there instead.
"""

from __future__ import annotations

import _ctypes
import json
import os
import re
import shutil
from pathlib import Path

import pytest

import reliability_figures
import velarix_gurobi
from fake_solver import FakeSolver

PAGE_SIZE = os.sysconf("SC_PAGE_SIZE")
MIB = 2**20


def resident_bytes() -> int:
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * PAGE_SIZE


def mapped(path: str | os.PathLike[str]) -> bool:
    target = os.path.realpath(path)
    with open("/proc/self/maps") as maps:
        return any(line.rstrip("\n").endswith(" " + target) for line in maps)


CONSTRUCTIONS = 10_000
RELOADS = 300


def test_ten_thousand_models_release_every_solver_object_and_the_library(fake_path: str, tmp_path: Path) -> None:
    # A private copy: once the test drops its own handle, only a handle the
    # module forgot could keep it loaded.
    copy = tmp_path / "libfakegurobi-copy.so"
    shutil.copyfile(fake_path, copy)
    solver = FakeSolver(copy)
    solver.reset()
    solver.set_recording(False)

    for i in range(CONSTRUCTIONS):
        model = velarix_gurobi.Model(name=f"m{i}" if i % 2 else None, dll_path=str(copy))
        if i % 100 == 0:
            model.add_variables(3)
            model.add_constraint([0, 2], [1.0, -1.0], 0.0, "<", 4.0)
        del model

    assert solver.envs_created() == solver.envs_freed() == CONSTRUCTIONS
    assert solver.models_created() == solver.models_freed() == CONSTRUCTIONS
    assert solver.live_envs() == solver.live_models() == 0
    assert solver.bad_handles() == 0
    assert mapped(copy)
    _ctypes.dlclose(solver._lib._handle)
    del solver
    assert not mapped(copy)

    # Now each model loads the library afresh and its destruction unloads it.
    for _ in range(RELOADS):
        velarix_gurobi.Model(dll_path=str(copy)).add_variable()
        assert not mapped(copy)
    reliability_figures.add("constructions", CONSTRUCTIONS + RELOADS)


# Bound on resident growth over CALLS calls after a warm-up. Measured here: 0.0
# MiB in each of three repetitions. The smallest heap block is 32 bytes, so a
# leak in even one call of 32 exceeds 1 MiB; allocator noise stays far below.
CALLS = 1_000_000
CALL_GROWTH_BOUND = 1 * MIB


@pytest.mark.unsanitized
def test_a_million_calls_keep_resident_memory_flat(fake: FakeSolver, fake_path: str) -> None:
    fake.set_recording(False)
    fake.set_dbl_attr("ObjVal", 1.0)
    fake.set_dbl_attr_element("X", 0, 2.0)
    model = velarix_gurobi.Model(dll_path=fake_path)
    model.add_variables(2)
    add_variable, get_var_value, get_objective_value = model.add_variable, model.get_var_value, model.get_objective_value
    set_optimizer_attr, add_constraint = model.set_optimizer_attr, model.add_constraint

    def rounds(count: int) -> None:  # five calls a round
        for _ in range(count):
            add_variable()
            get_var_value(0)
            get_objective_value()
            set_optimizer_attr("Threads", 1)
            add_constraint([0, 1], [1.0, 2.0], 0.0, "<", 1.0)

    rounds(CALLS // 50)  # warm-up: the interpreter's and the allocator's pools settle
    before = resident_bytes()
    rounds(CALLS // 5)
    growth = resident_bytes() - before

    assert growth <= CALL_GROWTH_BOUND, f"resident memory grew {growth / MIB:.1f} MiB over {CALLS} calls"
    assert model.add_variable() == 2 + CALLS // 50 + CALLS // 5  # the calls all did their work
    reliability_figures.set("rss growth", (max(growth, 0), CALLS))


# The real library refuses this module's environment (error 10009) unless a full
# license is present. An environment that failed to load is still ours to free:
# one left behind costs about 110 KiB here, so 300 of them would add some 32 MiB.
# Measured growth after the warm-up: 0 to 8 KiB.
ATTEMPTS = 300
REFUSED_ENVIRONMENT = re.compile(
    r'construction step returned an error where a result was expected: '
    r'"Failed to (load|start) Gurobi environment: error code -?[0-9]+"')
ATTEMPT_GROWTH_BOUND = 4 * MIB


@pytest.mark.unsanitized
def test_real_solver_construction_attempts_keep_resident_memory_flat(real_path: str) -> None:
    was_mapped = mapped(real_path)

    def attempts(count: int) -> None:
        for _ in range(count):
            try:
                velarix_gurobi.Model(dll_path=real_path)
            except BaseException as error:  # the fatal construction failure derives from BaseException
                if type(error).__name__ != "InternalFailure":
                    raise
                assert REFUSED_ENVIRONMENT.fullmatch(str(error).split("\n", 1)[0]), error  # a hint follows

    attempts(30)
    before = resident_bytes()
    attempts(ATTEMPTS)
    growth = resident_bytes() - before

    assert growth <= ATTEMPT_GROWTH_BOUND, f"resident memory grew {growth / MIB:.1f} MiB over {ATTEMPTS} attempts"
    if not was_mapped:  # nothing else in this process holds the library
        assert not mapped(real_path)


# The HiGHS engine: each cycle builds a small model on the engine, solves it,
# reads the answer and frees it. Every tenth model is a MIP (HiGHS takes some
# 45 ms over even a tiny one; an LP, under 1 ms). The engine stays loaded once
# loaded (its handle registry lives as long as the process): an engine that was
# unloaded and loaded again with each model left about 900 bytes behind every
# time, 0.9 MiB over these cycles. Measured growth after the warm-up: 0.0 MiB.
ENGINE_CYCLES = 1_000
ENGINE_GROWTH_BOUND = MIB // 2


def engine_cycle(engine_path: str, mip: bool) -> None:
    model = velarix_gurobi.Model(name="cycle", dll_path=engine_path)
    model.set_optimizer_attr("Silent", True)
    vtypes = ["C", "I", "B"] if mip else ["C", "C", "C"]
    x, y, z = model.add_variables(3, names=["x", "y", "z"], vtypes=vtypes, ubs=[4.0, 10.0, 1.0])
    model.add_constraints([[x, y], [y, z]], [[3.0, 2.0], [1.0, -4.0]], [0.0, 0.0], ["<", "<"], [18.0, 3.0])
    model.set_objective([x, y, z], [3.0, 5.0, 1.0], 0.0, 1)
    # max 3x + 5y + z with 3x + 2y <= 18, y <= 3 + 4z: y = 7, z = 1, x = 4/3, whole or not.
    assert model.optimize() == 1
    assert model.get_objective_value() == pytest.approx(40.0)


@pytest.mark.unsanitized
def test_engine_cycles_keep_resident_memory_flat(engine_path: str) -> None:
    for i in range(50):  # warm-up
        engine_cycle(engine_path, mip=i % 10 == 0)
    before = resident_bytes()
    for i in range(ENGINE_CYCLES):
        engine_cycle(engine_path, mip=i % 10 == 0)
    growth = resident_bytes() - before

    assert growth <= ENGINE_GROWTH_BOUND, f"resident memory grew {growth / MIB:.2f} MiB over {ENGINE_CYCLES} cycles"
    reliability_figures.add("engine cycles", ENGINE_CYCLES)


# A batch that runs out of memory part-way ---------------------------------------

BATCH_UNDER_A_LIMIT = r"""
import json, re, resource, sys
import numpy as np
import velarix_gurobi

engine, method, headroom = sys.argv[1], sys.argv[2], int(sys.argv[3])
ROWS = 1_000_000
model = velarix_gurobi.Model(dll_path=engine)
model.set_optimizer_attr("Silent", True)
model.add_variables(4)
model.update()
# Every argument exists before the limit: only the call itself can run short.
fs_vars = np.zeros((ROWS, 2), dtype=np.int64)
fs_vars[:, 1] = 1
fs_coeffs = np.ones((ROWS, 2))
zeros = np.zeros(ROWS)
senses = np.full(ROWS, "<", dtype="U1")
with open("/proc/self/status") as status:
    (size,) = [int(line.split()[1]) * 1024 for line in status if line.startswith("VmSize:")]
soft, hard = resource.getrlimit(resource.RLIMIT_AS)
resource.setrlimit(resource.RLIMIT_AS, (size + headroom * 2**20, hard))
try:
    if method == "add_constraints":
        result = model.add_constraints(fs_vars, fs_coeffs, zeros, senses, zeros)
    else:
        result = model.add_variables(ROWS, lbs=zeros, ubs=zeros + 1.0)
    outcome = {"added": len(result), "first": result[0], "last": result[-1]}
except MemoryError:
    outcome = {"error": "MemoryError"}
except RuntimeError as error:
    outcome = {"error": str(error)}
try:
    model.update()
    outcome["update"] = "done"
except RuntimeError as error:
    outcome["update"] = str(error)
resource.setrlimit(resource.RLIMIT_AS, (soft, hard))
if method == "add_constraints":
    outcome["next"] = model.add_constraint([], [], 0.0, "<", 0.0)
else:
    outcome["next"] = model.add_variable()
model.update()
outcome["count"] = model.get_attr("NumConstrs" if method == "add_constraints" else "NumVars")
print(json.dumps(outcome))
"""


@pytest.mark.unsanitized  # the sanitizers reserve far more address space than any limit here
@pytest.mark.parametrize("method, base", [("add_constraints", 0), ("add_variables", 4)])
def test_a_batch_short_of_memory_adds_nothing_or_says_how_far_it_got(engine_path, run_python, method, base):
    # Levels from none at all to enough: each run fails at another step, or not at all.
    seen = set()
    for headroom in (0, 2, 8, 24, 48, 80, 120, 200, 400):
        result = run_python(BATCH_UNDER_A_LIMIT, engine_path, method, str(headroom))
        assert result.returncode == 0, (headroom, result.stdout, result.stderr[-2000:])
        outcome = json.loads(result.stdout)
        if "added" in outcome:
            added = outcome["added"]
            assert (added, outcome["first"], outcome["last"]) == (1_000_000, base, base + 999_999), outcome
        elif outcome["error"] in ("MemoryError", "the solver refused the variables: error 10001, out of memory"):
            added = 0  # nothing, and no index used up: the variables are one solver call
        else:
            # The solver refused row k: rows 0 to k - 1 stay, and the message says so.
            found = re.search(r"\(row (\d+) of the batch\): error 10001, out of memory; (no row of the batch was added|"
                              r"rows? 0 (to \d+ )?of the batch (was|were) added)", outcome["error"])
            assert found and method == "add_constraints", (headroom, outcome)
            added = int(found.group(1))
        # The module's counter and the solver agree, whether or not the update under the limit went through.
        assert outcome["next"] == base + added, (headroom, outcome)
        assert outcome["update"] == "done" or "10001" in outcome["update"], (headroom, outcome)
        assert outcome["count"] == base + added + 1, (headroom, outcome)
        seen.add("added" if "added" in outcome else outcome["error"][:12])
    # The levels reach both ends: a batch refused for memory, and one taken whole.
    assert "added" in seen and len(seen) > 1, seen
