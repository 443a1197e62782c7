"""Every ```python block of the documents runs, each in a fresh interpreter.

The documents: README.md, docs/*.md and bench/README.md (a new document or
block is picked up by itself). The blocks call Model() without a library path,
as a reader would. Each runs on the fake solver (GUROBI_HOME points at a folder
whose lib/ holds a copy of it), on the HiGHS engine (named by
VELARIX_GUROBI_LIBRARY), on the engine again under the oldest CPython the
module serves (3.9), and on the real library where a license lets this module
use it. On the fake, every solve reports Optimal and no value can be read, so
results print as None. A block followed by a ```text block (a line of prose may
stand between them) must print exactly what that block shows on the engine,
the search notice included, and nothing on standard error; on Gurobi, where
messages may differ, it must run. Every block that solves has one. The README's
Quick start, pasted unchanged, prints exactly what it shows on a machine set up
as the README says.
"""

from __future__ import annotations

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

from documents import DOCUMENTS, README, SHELL_LANGUAGES, blocks, name_of, python_blocks, quick_start
from interpreters import interpreter
from velarix_helpers import FIXED_INSTALL_PATHS

FALLBACK_LINE = ("Using the HiGHS engine: the Gurobi library found in the gurobipy package has no license for this "
                 "program (error code 10009).\n")

TESTS = Path(__file__).resolve().parent
PYTHON_BLOCKS = [pytest.param(code, id=f"{name_of(document)}:{line}")
                 for document in DOCUMENTS for line, code, _ in python_blocks(document)]
CHECKED_BLOCKS = [pytest.param(code, shown, id=f"{name_of(document)}:{line}")
                  for document in DOCUMENTS for line, code, shown in python_blocks(document)]
NUMBER = re.compile(r"(-?\d+(?:\.\d*)?(?:[eE][-+]?\d+)?)")


def assert_prints(output: str, shown: str | None) -> None:
    """The output matches the block's shown output line for line: text exactly, numbers to 1e-6."""
    if shown is None:
        return
    lines, expected_lines = output.splitlines(), shown.splitlines()
    assert len(lines) == len(expected_lines), output
    for line, expected in zip(lines, expected_lines):
        got, want = NUMBER.split(line), NUMBER.split(expected)
        assert got[0::2] == want[0::2], (line, expected)
        assert [float(n) for n in got[1::2]] == pytest.approx([float(n) for n in want[1::2]], rel=1e-6, abs=1e-9), \
            (line, expected)

# Runs one block as __main__ after an optional set-up of the fake solver.
RUNNER = """
import runpy, sys
block, tests, fake = sys.argv[1:4]
if fake:
    from fake_solver import FakeSolver
    solver = FakeSolver(fake)
    solver.reset()
    solver.set_int_attr("Status", 2)
runpy.run_path(block, run_name="__main__")
"""


def run_block(code: str, library: Path, tmp_path: Path, *, fake: bool, by_variable: bool = False,
              python: str = sys.executable) -> subprocess.CompletedProcess[str]:
    lib = tmp_path / "gurobi-home" / "lib"
    lib.mkdir(parents=True)
    if by_variable:
        installed = library
    elif fake:
        # A name the library search accepts; the fake's control calls use the same file.
        installed = lib / "libgurobi_fake100.so"
        shutil.copyfile(library, installed)
    else:
        installed = lib / library.name
        installed.symlink_to(library)
    block = tmp_path / "block.py"
    block.write_text(code, encoding="utf-8")
    # The tests' helpers first; whatever the run already puts on the path (a sanitized build) stays.
    # Unbuffered, as on a terminal: the notice, written straight to descriptor 1, keeps its place among the prints.
    env = dict(os.environ, GUROBI_HOME=str(lib.parent), PYTHONUNBUFFERED="1",
               PYTHONPATH=os.pathsep.join(filter(None, [str(TESTS), os.environ.get("PYTHONPATH")])))
    env.pop("VELARIX_GUROBI_QUIET", None)
    if by_variable:
        env["VELARIX_GUROBI_LIBRARY"] = str(library)
    return subprocess.run(
        [python, "-c", RUNNER, str(block), str(TESTS), str(installed) if fake else ""],
        cwd=tmp_path, env=env, capture_output=True, text=True, timeout=300,
    )


@pytest.mark.parametrize("document", DOCUMENTS, ids=name_of)
def test_every_block_is_tagged_and_every_solve_shows_its_output(document: Path) -> None:
    untagged = [line for line, language, _ in blocks(document) if language not in SHELL_LANGUAGES | {"python", "text"}]
    # An untagged or oddly tagged block would be neither run nor known to be shell.
    assert not untagged, f"{name_of(document)}: blocks at lines {untagged} name no known language"
    unchecked = [line for line, code, shown in python_blocks(document) if "optimize()" in code and shown is None]
    assert not unchecked, f"{name_of(document)}: blocks at lines {unchecked} solve but show no output to check"


def test_readme_has_python_blocks() -> None:
    assert python_blocks(README), "README.md has no python block to run"


@pytest.mark.parametrize("code", PYTHON_BLOCKS)
def test_block_runs_on_the_fake_solver(code: str, fake_path: str, tmp_path: Path) -> None:
    result = run_block(code, Path(fake_path), tmp_path, fake=True)
    assert result.returncode == 0, result.stdout + result.stderr


@pytest.mark.parametrize(("code", "shown"), CHECKED_BLOCKS)
def test_block_prints_its_answer_on_a_real_solver(code: str, shown: str | None, solver_path: str,
                                                 tmp_path: Path, request: pytest.FixtureRequest) -> None:
    # The engine as a user switches to it, by the variable; Gurobi as the search finds it.
    engine = request.node.callspec.params["solver_path"] == "engine"
    result = run_block(code, Path(solver_path), tmp_path, fake=False, by_variable=engine)
    assert result.returncode == 0, result.stdout + result.stderr
    if engine:
        assert_prints(result.stdout, shown)
        # The engine chosen outright is not announced: a block that shows its output prints nothing else.
        assert shown is None or result.stderr == "", result.stderr


@pytest.fixture(scope="session")
def cpython_3_9(tmp_path_factory: pytest.TempPathFactory) -> str:
    """A venv of CPython 3.9 that imports this build of the module and its engine (one abi3 binary serves
    every version), with numpy for the blocks that use it."""
    python = interpreter(9)
    if python is None:
        pytest.skip("CPython 3.9 is not on this machine")
    folder = tmp_path_factory.mktemp("cpython-3.9")
    venv, modules = folder / "venv", folder / "modules"
    subprocess.run([python, "-m", "venv", str(venv)], check=True, timeout=300)
    modules.mkdir()
    import velarix_gurobi
    import velarix_gurobi_highs
    for installed in (Path(velarix_gurobi.__file__), Path(velarix_gurobi_highs.__file__).parent):
        (modules / installed.name).symlink_to(installed)
    site = subprocess.run([str(venv / "bin" / "python"), "-c", "import sysconfig; print(sysconfig.get_path('purelib'))"],
                          capture_output=True, text=True, check=True, timeout=60).stdout.strip()
    (Path(site) / "velarix-build.pth").write_text(f"{modules}\n")
    installed = subprocess.run([str(venv / "bin" / "python"), "-m", "pip", "install", "--quiet",
                                "--disable-pip-version-check", "numpy"], capture_output=True, text=True, timeout=600)
    assert installed.returncode == 0, installed.stdout + installed.stderr
    return str(venv / "bin" / "python")


@pytest.mark.unsanitized
@pytest.mark.parametrize(("code", "shown"), CHECKED_BLOCKS)
def test_block_prints_its_answer_on_cpython_3_9(code: str, shown: str | None, cpython_3_9: str, engine_path: str,
                                               tmp_path: Path) -> None:
    result = run_block(code, Path(engine_path), tmp_path, fake=False, by_variable=True, python=cpython_3_9)
    assert result.returncode == 0, result.stdout + result.stderr
    assert_prints(result.stdout, shown)
    assert shown is None or result.stderr == "", result.stderr


def test_quick_start_pasted_unchanged_prints_what_it_shows(real_path: str, tmp_path: Path) -> None:
    """As a new user runs it: right after the README's setup, no variable set, no license."""
    if any(os.path.exists(path) for path in FIXED_INSTALL_PATHS):
        pytest.skip("needs a machine without a fixed-path solver install: the search would find it first")
    code, shown = quick_start()
    env = {key: value for key, value in os.environ.items()
           if key not in ("GUROBI_HOME", "VELARIX_GUROBI_LIBRARY", "VELARIX_GUROBI_NO_FALLBACK", "PYTHONPATH")}
    result = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, env=env, capture_output=True, text=True,
                            timeout=300)
    assert result.returncode == 0, result.stdout + result.stderr
    # The same output on a licensed Gurobi; the engine standing in for an unlicensed one says so on standard
    # error, in the line the README quotes.
    assert result.stdout == shown
    assert result.stderr in (FALLBACK_LINE, ""), result.stderr
    assert f"`{FALLBACK_LINE.rstrip()}`" in README.read_text(encoding="utf-8")
