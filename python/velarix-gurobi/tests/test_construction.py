"""Building and destroying a Model against the fake solver: the calls, the failures, the clean-up."""

from __future__ import annotations

import contextlib
import io
import json
import os
import re
import shutil

import pytest

from velarix_gurobi import Model

PREFIX = "construction step returned an error where a result was expected: "
NOTICE = ("No DLL path provided, attempting to load Gurobi library from environment variables"
          " and common locations.\n")
CONSTRUCTION = ["GRBloadenv", "GRBstartenv", "GRBnewmodel", "GRBfreeenv"]


def stderr_notice(message: str) -> str:
    return r"velarix_gurobi: internal failure at [^:\n]+:\d+: " + re.escape(message) + "\n"


class Text(str):
    pass


@pytest.mark.parametrize(
    "args, kwargs, name",
    [
        ((), {}, "model"),
        ((None,), {}, "model"),
        (("knapsack",), {}, "knapsack"),
        ((), {"name": ""}, ""),
        ((), {"name": "modèle"}, "modèle"),
        ((Text("plan"),), {}, "plan"),
    ],
)
def test_construction_calls(fake, fake_path, capfd, args, kwargs, name):
    model = Model(*args, dll_path=fake_path, **kwargs)
    assert fake.calls() == [
        {"fn": "GRBloadenv", "logfilename": None, "envP_was_null": True, "env": 1, "result": 0},
        {"fn": "GRBstartenv", "env": 1, "result": 0},
        {"fn": "GRBnewmodel", "env": 1, "name": name, "numvars": 0, "obj": None, "lb": None, "ub": None,
         "vtype": None, "varnames": None, "model": 1, "model_env": 2, "result": 0},
        # The model keeps its own copy of the environment; the loaded one goes at once.
        {"fn": "GRBfreeenv", "env": 1, "freed": True, "result": None},
    ]
    assert (fake.live_envs(), fake.live_models(), fake.bad_handles()) == (0, 1, 0)
    assert capfd.readouterr() == ("", "")
    del model


@pytest.mark.parametrize("args", [(), (None, None)])
def test_notice_goes_to_file_descriptor_1_once(tmp_path, monkeypatch, fake, fake_path, capfd, args):
    (tmp_path / "lib").mkdir()
    (tmp_path / "lib" / "libgurobi120.so").symlink_to(fake_path)
    monkeypatch.setenv("GUROBI_HOME", str(tmp_path))
    python_stdout = io.StringIO()
    with contextlib.redirect_stdout(python_stdout):
        model = Model(*args)
    assert python_stdout.getvalue() == ""
    assert capfd.readouterr() == (NOTICE, "")
    assert fake.fns() == CONSTRUCTION
    del model


SEARCH_FAILS = r"""
import sys
import velarix_gurobi
try:
    velarix_gurobi.Model(*sys.argv[1:])
except BaseException as error:
    sys.stdout.flush()
"""


@pytest.mark.parametrize("args", [[], ["model"]])
def test_notice_comes_before_the_search(tmp_path, run_python, args):
    missing = tmp_path / "nowhere"
    result = run_python(SEARCH_FAILS, *args, env={**os.environ, "GUROBI_HOME": str(missing)}, merged=True)
    message = f'{PREFIX}"Gurobi library not found at expected path: {missing}"'
    assert result.returncode == 0
    assert re.fullmatch(re.escape(NOTICE) + stderr_notice(message), result.stdout), result.stdout


@pytest.mark.parametrize(
    "entry, code, message, fns",
    [
        ("GRBloadenv", 10009, "Failed to load Gurobi environment: error code 10009", ["GRBloadenv", "GRBfreeenv"]),
        ("GRBloadenv", -1, "Failed to load Gurobi environment: error code -1", ["GRBloadenv", "GRBfreeenv"]),
        ("GRBstartenv", 5, "Failed to start Gurobi environment: error code 5", CONSTRUCTION[:2] + ["GRBfreeenv"]),
        ("GRBnewmodel", 10001, "Failed to create Gurobi model: error code 10001", CONSTRUCTION),
        ("GRBnewmodel", -3, "Failed to create Gurobi model: error code -3", CONSTRUCTION),
    ],
)
def test_failed_step_is_fatal_and_releases_everything(
    fake, fake_path, capfd, internal_failure, entry, code, message, fns
):
    fake.set_result(entry, code)
    failure = internal_failure(Model, dll_path=fake_path)
    assert failure == f'{PREFIX}"{message}"'
    out, err = capfd.readouterr()
    assert out == ""
    assert re.fullmatch(stderr_notice(failure), err), err
    assert fake.fns() == fns
    # The environment the library handed back is the one freed, even after a failed load.
    assert fake.calls("GRBfreeenv")[0]["env"] == fake.calls("GRBloadenv")[0]["env"]
    assert (fake.live_envs(), fake.live_models(), fake.bad_handles()) == (0, 0, 0)


def test_nul_in_model_name_is_fatal_before_the_model_is_made(fake, fake_path, capfd, internal_failure):
    failure = internal_failure(Model, "a\0b", dll_path=fake_path)
    assert failure == PREFIX + "interior NUL character at position 1 in the text of bytes 97, 0, 98"
    assert re.fullmatch(stderr_notice(failure), capfd.readouterr().err)
    assert fake.fns() == ["GRBloadenv", "GRBstartenv", "GRBfreeenv"]
    assert (fake.live_envs(), fake.live_models()) == (0, 0)


def test_destruction_frees_the_model_quietly(fake, fake_path, capfd):
    model = Model(dll_path=fake_path)
    model_id = fake.calls("GRBnewmodel")[0]["model"]
    fake.clear_log()
    del model
    assert fake.calls() == [{"fn": "GRBfreemodel", "model": model_id, "result": 0}]
    assert (fake.live_envs(), fake.live_models(), fake.bad_handles()) == (0, 0, 0)
    assert capfd.readouterr() == ("", "")


def test_two_models_are_independent(fake, fake_path):
    first = Model("first", dll_path=fake_path)
    second = Model("second", dll_path=fake_path)
    first_id, second_id = (call["model"] for call in fake.calls("GRBnewmodel"))
    assert first_id != second_id
    fake.clear_log()
    del first
    assert fake.calls() == [{"fn": "GRBfreemodel", "model": first_id, "result": 0}]
    assert second.add_variable() == 0
    assert [call["model"] for call in fake.calls("GRBaddvars")] == [second_id]
    assert fake.live_models() == 1
    del second
    assert (fake.live_models(), fake.bad_handles()) == (0, 0)


# Whether the module still holds the library is seen in a fresh process, with
# its own ctypes handle closed: then only the module's share keeps it mapped.
MAPPED = r"""
import _ctypes, json, sys
import velarix_gurobi
from fake_solver import FakeSolver

path = sys.argv[1]

def mapped():
    with open("/proc/self/maps") as maps:
        return path in maps.read()
"""

FAILED_CONSTRUCTION = MAPPED + r"""
entry, code, name = sys.argv[2], int(sys.argv[3]), sys.argv[4]
solver = FakeSolver(path)
solver.reset()
if entry:
    solver.set_result(entry, code)
try:
    velarix_gurobi.Model(name.replace("NUL", "\0"), dll_path=path)
    outcome = "constructed"
except BaseException as error:
    outcome = type(error).__name__
live = [solver.live_envs(), solver.live_models()]
_ctypes.dlclose(solver._lib._handle)
print(json.dumps({"outcome": outcome, "live": live, "mapped": mapped()}))
"""

DESTRUCTION = MAPPED + r"""
solver = FakeSolver(path)
solver.reset()
model = velarix_gurobi.Model(dll_path=path)
_ctypes.dlclose(solver._lib._handle)
held = mapped()
del model
print(json.dumps({"held": held, "mapped": mapped()}))
"""


@pytest.fixture
def private_fake(tmp_path, fake_path) -> str:
    """A copy of the fake that no other code in any process has loaded."""
    copy = tmp_path / "libprivatefake.so"
    shutil.copy(fake_path, copy)
    return str(copy.resolve())


@pytest.mark.parametrize(
    "entry, code, name",
    [("GRBloadenv", 10009, "m"), ("GRBstartenv", 5, "m"), ("GRBnewmodel", -3, "m"), ("", 0, "aNULb")],
)
def test_failed_construction_unloads_the_library(private_fake, run_python, entry, code, name):
    result = run_python(FAILED_CONSTRUCTION, private_fake, entry, str(code), name)
    assert result.returncode == 0, result.stderr
    assert json.loads(result.stdout) == {"outcome": "InternalFailure", "live": [0, 0], "mapped": False}


def test_destruction_unloads_the_library(private_fake, run_python):
    result = run_python(DESTRUCTION, private_fake)
    assert result.returncode == 0, result.stderr
    assert result.stderr == ""
    assert json.loads(result.stdout) == {"held": True, "mapped": False}
