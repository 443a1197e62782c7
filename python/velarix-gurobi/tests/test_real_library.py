"""The real solver library: found and loaded by every route; models on it when a license allows (and on the HiGHS engine)."""

from __future__ import annotations

import os
import re
import sys
from pathlib import Path

import pytest

from velarix_gurobi import Model

# Whatever the license says, the library was found, loaded and fully resolved
# when the failure comes from the environment step.
ENVIRONMENT_STEP = re.compile(
    r'construction step returned an error where a result was expected: '
    r'"Failed to (load|start) Gurobi environment: error code -?\d+"'
)
FIXED_INSTALL_PATHS = ("/usr/local/gurobi1203/lib/libgurobi1203.so", "/opt/gurobi1203/lib/libgurobi1203.so")


def environment_step_failure(error: BaseException) -> str:
    if isinstance(error, (KeyboardInterrupt, SystemExit)):
        raise error
    assert type(error).__name__ == "InternalFailure", repr(error)
    message = str(error)
    assert ENVIRONMENT_STEP.fullmatch(message.split("\n", 1)[0]), message
    return message


def outcome(**kwargs) -> str | None:
    """None when a Model was built on the real library, else the environment step's failure."""
    try:
        Model(**kwargs)
    except BaseException as error:
        return environment_step_failure(error)
    return None


@pytest.fixture
def direct_outcome(real_path):
    return outcome(dll_path=real_path)


def test_real_library_loads_through_dll_path(real_path, capfd):
    try:
        model = Model(dll_path=real_path)
    except BaseException as error:
        environment_step_failure(error)
    else:
        assert model.add_variable() == 0
    assert capfd.readouterr().out == ""


@pytest.fixture
def no_fallback(monkeypatch):
    """Where the license refuses, the search's own outcome, not the engine that stands in."""
    monkeypatch.setenv("VELARIX_GUROBI_NO_FALLBACK", "1")


@pytest.mark.usefixtures("no_fallback")
def test_real_library_loads_through_gurobi_home(tmp_path, monkeypatch, real_path, direct_outcome):
    (tmp_path / "lib").mkdir()
    (tmp_path / "lib" / Path(real_path).name).symlink_to(real_path)
    monkeypatch.setenv("GUROBI_HOME", str(tmp_path))
    assert outcome() == direct_outcome


@pytest.mark.usefixtures("no_fallback")
def test_real_library_loads_through_pip_gurobipy(monkeypatch, real_path, direct_outcome):
    if any(os.path.exists(path) for path in FIXED_INSTALL_PATHS):
        pytest.skip("a fixed-path solver install exists on this machine")
    monkeypatch.delenv("GUROBI_HOME", raising=False)
    imported_before = "gurobipy" in sys.modules
    assert outcome() == direct_outcome
    if not imported_before:
        assert "gurobipy" not in sys.modules


def test_two_real_models_live_and_die_independently(solver_path):
    first = Model("first", dll_path=solver_path)
    second = Model("second", dll_path=solver_path)
    for model in (first, second):
        model.set_optimizer_attr("Silent", True)
    x = first.add_variable("x", "C", 0.0, 4.0)
    first.set_objective([x], [1.0], 0.0, 1)  # maximise x
    y = second.add_variable("y", "C", 2.0, 5.0)
    second.set_objective([y], [1.0], 0.0, 0)  # minimise y
    assert first.optimize() == 1
    assert first.get_var_value(x) == pytest.approx(4.0)
    del first
    assert second.optimize() == 1
    assert second.get_objective_value() == pytest.approx(2.0)
    assert second.get_var_value(y) == pytest.approx(2.0)
