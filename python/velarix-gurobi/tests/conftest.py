"""Shared fixtures: the fake solver (built on first use) and the real one."""

from __future__ import annotations

import gc
import glob
import importlib.util
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

from fake_solver import FakeSolver, build_test_support, fake_library  # noqa: E402
from velarix_helpers import fatal_notice  # noqa: E402

# Prints the figures the reliability tests measured, as one line at the end of the run.
pytest_plugins = ["reliability_figures"]



def pytest_generate_tests(metafunc: pytest.Metafunc) -> None:
    """`required_entry` and `optional_entry` run a test once per entry point of that kind, as the fake lists them."""
    for fixture, required in (("required_entry", True), ("optional_entry", False)):
        if fixture in metafunc.fixturenames:
            names = [entry.name for entry in FakeSolver(fake_library()).entry_points if entry.required == required]
            metafunc.parametrize(fixture, names)


@pytest.fixture(autouse=True)
def no_library_variable(monkeypatch):
    """A run may name its solver library in VELARIX_GUROBI_LIBRARY; tests start without it."""
    monkeypatch.delenv("VELARIX_GUROBI_LIBRARY", raising=False)


@pytest.fixture(scope="session")
def support_dir() -> Path:
    return build_test_support()


@pytest.fixture(scope="session")
def fake_dir(support_dir: Path) -> Path:
    return support_dir / "fake-solver"


@pytest.fixture(scope="session")
def fake_path(fake_dir: Path) -> str:
    return str(fake_dir / "libfakegurobi.so")


@pytest.fixture
def fake(fake_path: str) -> FakeSolver:
    """The fake solver, reset: empty log, no injected codes, no attribute values."""
    solver = FakeSolver(fake_path)
    # Models that earlier tests left in reference cycles (a caught exception's
    # traceback holds the test's frame) would otherwise be freed by the collector
    # in the middle of this test, changing its log and counters.
    if solver.live_models() > 0:
        gc.collect()
    solver.reset()
    yield solver
    solver.reset()


@pytest.fixture
def internal_failure(capfd):
    """Calls a function that must raise the module's fatal exception; returns its message.

    Checks all that marks the fatal exception: it passes an `except Exception`
    clause, it is `velarix_gurobi`'s `InternalFailure`, and its notice is the one
    line the call wrote to file descriptor 2. Output other than that notice is
    written back, for the test to read from capfd as usual.
    """

    def call(function, *args, **kwargs) -> str:
        out_before, err_before = capfd.readouterr()
        try:
            function(*args, **kwargs)
        except Exception as error:
            pytest.fail(f"expected the fatal exception, got an ordinary one: {error!r}")
        except (KeyboardInterrupt, SystemExit):
            raise
        except BaseException as error:
            assert type(error).__name__ == "InternalFailure", repr(error)
            assert type(error).__module__ == "velarix_gurobi"
            message = str(error)
        else:
            pytest.fail("expected the fatal exception, but the call returned")
        out, err = capfd.readouterr()
        os.write(1, (out_before + out).encode())
        os.write(2, err_before.encode())
        assert re.fullmatch(fatal_notice(message), err), err
        return message

    return call


@pytest.fixture
def run_python():
    """Runs Python code in a fresh interpreter that can import fake_solver.

    For what only a new process shows: import-time effects, and which libraries
    stay mapped once this process's own handle on them is closed.
    """

    def run(code: str, *args: str, env: dict[str, str] | None = None,
            merged: bool = False) -> subprocess.CompletedProcess[str]:
        environment = dict(os.environ if env is None else env)
        environment["PYTHONPATH"] = os.pathsep.join(
            part for part in (str(HERE), environment.get("PYTHONPATH", "")) if part)
        return subprocess.run(
            [sys.executable, "-c", code, *args], env=environment, text=True, timeout=120,
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT if merged else subprocess.PIPE,
        )

    return run


@pytest.fixture
def model(fake: FakeSolver, fake_path: str):
    """A Model on the fake solver, with the construction calls cleared from the log."""
    import velarix_gurobi

    m = velarix_gurobi.Model(dll_path=fake_path)
    fake.clear_log()
    return m


@pytest.fixture
def model2(model, fake):
    """A model with variables 0 and 1 and an empty log."""
    assert model.add_variables(2) == [0, 1]
    fake.clear_log()
    return model


def real_library_path() -> str | None:
    """The Gurobi library that a pip-installed gurobipy carries, found without importing it."""
    spec = importlib.util.find_spec("gurobipy")
    if spec is None or not spec.submodule_search_locations:
        return None
    for location in spec.submodule_search_locations:
        found = sorted(glob.glob(os.path.join(location, ".libs", "libgurobi*.so")))
        if found:
            return found[0]
    return None


@pytest.fixture(scope="session")
def real_path() -> str:
    path = real_library_path()
    if path is None:
        pytest.skip("gurobipy is not installed")
    return path


@pytest.fixture(scope="session")
def real_solver(real_path: str) -> str:
    """The real library's path, when its license lets this module start an environment.

    The license bundled with the pip wheel serves gurobipy alone: the library
    refuses to load any other program's environment (error 10009). A full
    license (GRB_LICENSE_FILE) lets these tests run. Only that refusal skips:
    a library that loads the environment and then fails a later step is a
    fault of ours to see, not a missing license.
    """
    import velarix_gurobi

    try:
        velarix_gurobi.Model(dll_path=real_path)
    except BaseException as error:  # the fatal construction failure derives from BaseException
        if type(error).__name__ != "InternalFailure":
            raise
        if "Failed to load Gurobi environment" not in str(error):
            pytest.fail(f"the real solver loaded an environment but construction failed: {error}")
        pytest.skip(f"the real solver does not load an environment for this module: {error}")
    return real_path


# The HiGHS engine ------------------------------------------------------------
# A library with the solver's entry points, built and installed with the module
# (package velarix_gurobi_highs), that solves where no licensed Gurobi starts.
# Tests that solve run on it always, and on Gurobi as well where a license
# lets this module start an environment.


@pytest.fixture(scope="session")
def engine_path() -> str:
    """The engine's library. It is installed with the module: its absence fails, never skips."""
    try:
        import velarix_gurobi_highs
    except ImportError as error:
        pytest.fail(f"the HiGHS engine is not installed (pip install . builds it): {error}")
    path = velarix_gurobi_highs.library_path()
    assert os.path.isabs(path) and os.path.isfile(path), path
    return path


@pytest.fixture(params=["engine", "gurobi"])
def solver_path(request: pytest.FixtureRequest) -> str:
    """A library that solves: the engine, and the real solver where it is licensed (else that half skips)."""
    return request.getfixturevalue("engine_path" if request.param == "engine" else "real_solver")


@pytest.fixture
def engine_variable(monkeypatch: pytest.MonkeyPatch, engine_path: str) -> str:
    """VELARIX_GUROBI_LIBRARY names the engine, for Model() without dll_path and for child processes."""
    monkeypatch.setenv("VELARIX_GUROBI_LIBRARY", engine_path)
    return engine_path
