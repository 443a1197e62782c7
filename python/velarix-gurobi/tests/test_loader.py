"""Loading the library from dll_path and resolving its 30 entry points."""

from __future__ import annotations

import json
import re
import shutil

import pytest

from fake_solver import ENTRY_POINTS, FakeSolver
from velarix_gurobi import Model

PREFIX = "construction step returned an error where a result was expected: "


@pytest.mark.parametrize(
    "make",
    [
        None,  # no file at all
        lambda path: path.write_text("INPUT(libgurobi.so)\n"),
        lambda path: path.write_bytes(bytes(range(256)) * 16),
        lambda path: path.write_bytes(b"\x7fELF" + bytes(60)),
        lambda path: path.touch(),
        lambda path: path.mkdir(),
    ],
    ids=["missing", "text", "bytes", "elf header only", "empty", "directory"],
)
def test_what_is_not_a_library_fails_to_open(tmp_path, internal_failure, capfd, make):
    path = tmp_path / "libgurobi120.so"
    if make is not None:
        make(path)
    failure = internal_failure(Model, dll_path=str(path))
    assert failure.startswith(f'{PREFIX}DlOpen {{ source: "{path}')
    assert failure.endswith('" }')
    assert capfd.readouterr().out == ""


@pytest.mark.parametrize("entry", ENTRY_POINTS)
def test_missing_entry_point_fails_to_resolve_before_any_call(tmp_path, fake_dir, internal_failure, entry):
    variant = fake_dir / f"libfakegurobi_without_{entry}.so"
    solver = FakeSolver(variant)
    solver.reset()
    # A neutral name, so that the entry point named in the error comes from the loader.
    neutral = tmp_path / "libsolver.so"
    neutral.symlink_to(variant)
    failure = internal_failure(Model, dll_path=str(neutral))
    assert failure.startswith(f'{PREFIX}DlSym {{ source: "') and failure.endswith('" }')
    named = {name for name in ENTRY_POINTS if re.search(rf"\b{name}\b", failure)}
    assert named == {entry}
    assert solver.call_count() == 0
    assert (solver.live_envs(), solver.live_models()) == (0, 0)


UNRESOLVED = r"""
import json, sys
import velarix_gurobi
try:
    velarix_gurobi.Model(dll_path=sys.argv[1])
    outcome = "constructed"
except BaseException as error:
    outcome = str(error).split(" {")[0].rsplit(" ", 1)[-1]
with open("/proc/self/maps") as maps:
    print(json.dumps({"outcome": outcome, "mapped": sys.argv[1] in maps.read()}))
"""


def test_library_missing_an_entry_point_is_unloaded(tmp_path, fake_dir, run_python):
    copy = tmp_path / "libprivatevariant.so"
    shutil.copy(fake_dir / "libfakegurobi_without_GRBsetdblattrarray.so", copy)
    result = run_python(UNRESOLVED, str(copy.resolve()))
    assert result.returncode == 0, result.stderr
    assert json.loads(result.stdout) == {"outcome": "DlSym", "mapped": False}


def test_nul_inside_dll_path_is_refused(fake, fake_path, internal_failure):
    failure = internal_failure(Model, dll_path=fake_path + "\0.old")
    assert failure == PREFIX + "InteriorZeroElements"
    assert fake.calls() == []


def test_trailing_nul_terminates_dll_path(fake, fake_path):
    model = Model(dll_path=fake_path + "\0")
    assert fake.fns() == ["GRBloadenv", "GRBstartenv", "GRBnewmodel", "GRBfreeenv"]
    del model
