"""Every ```python block of README.md runs, each in a fresh interpreter.

The blocks call Model() without a library path, as a reader would. Each runs
on the fake solver (GUROBI_HOME points at a folder whose lib/ holds a copy of
it), on the HiGHS engine (named by VELARIX_GUROBI_LIBRARY), and on the real
library where a license lets this module use it. On the fake, every solve
reports Optimal and no value can be read, so results print as None; on a real
solver, a block followed by a ```text block must print what that block shows.
Every block that solves has one.
"""

from __future__ import annotations

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

TESTS = Path(__file__).resolve().parent
README = TESTS.parents[2] / "README.md"

FENCE = re.compile(r"^[ \t]*```([\w-]*)[ \t]*\n(.*?)^[ \t]*```[ \t]*$", re.MULTILINE | re.DOTALL)
SHELL_LANGUAGES = {"bash", "console", "sh", "shell"}


def readme_blocks() -> list[tuple[int, str, str]]:
    """(line number, language, code) of each fenced block."""
    text = README.read_text(encoding="utf-8")
    return [
        (text.count("\n", 0, match.start()) + 1, match.group(1), match.group(2))
        for match in FENCE.finditer(text)
    ]


def python_blocks() -> list[tuple[int, str, str | None]]:
    """(line number, code, the output shown in a ```text block right after it, if any)."""
    text = README.read_text(encoding="utf-8")
    matches = list(FENCE.finditer(text))
    blocks = []
    for match, following in zip(matches, matches[1:] + [None]):
        if match.group(1) != "python":
            continue
        shown = None
        if following is not None and following.group(1) == "text" \
                and not text[match.end():following.start()].strip():
            shown = following.group(2)
        blocks.append((text.count("\n", 0, match.start()) + 1, match.group(2), shown))
    return blocks


PYTHON_BLOCKS = [pytest.param(code, id=f"README.md:{line}") for line, code, _ in python_blocks()]
CHECKED_BLOCKS = [pytest.param(code, shown, id=f"README.md:{line}") for line, code, shown in python_blocks()]
NUMBER = re.compile(r"(-?\d+(?:\.\d*)?(?:[eE][-+]?\d+)?)")
NOTICE = "No DLL path provided, attempting to load Gurobi library from environment variables and common locations."


def assert_prints(output: str, shown: str | None) -> None:
    """The output matches the block's shown output: text exactly, numbers to 1e-6."""
    if shown is None:
        return
    lines = [line for line in output.splitlines() if line != NOTICE]
    assert len(lines) == len(shown.splitlines()), output
    for line, expected in zip(lines, shown.splitlines()):
        got, want = NUMBER.split(line), NUMBER.split(expected)
        assert got[0::2] == want[0::2], (line, expected)
        assert [float(n) for n in got[1::2]] == pytest.approx([float(n) for n in want[1::2]], rel=1e-6, abs=1e-9), \
            (line, expected)

# Runs one block as __main__ after an optional set-up of the fake solver.
RUNNER = """
import runpy, sys
block, tests, fake = sys.argv[1:4]
if fake:
    sys.path.insert(0, tests)
    from fake_solver import FakeSolver
    solver = FakeSolver(fake)
    solver.reset()
    solver.set_int_attr("Status", 2)
runpy.run_path(block, run_name="__main__")
"""


def run_block(code: str, library: Path, tmp_path: Path, *, fake: bool,
              by_variable: bool = False) -> subprocess.CompletedProcess[str]:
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
    env = dict(os.environ, GUROBI_HOME=str(lib.parent))
    if by_variable:
        env["VELARIX_GUROBI_LIBRARY"] = str(library)
    return subprocess.run(
        [sys.executable, "-c", RUNNER, str(block), str(TESTS), str(installed) if fake else ""],
        cwd=tmp_path, env=env, capture_output=True, text=True, timeout=300,
    )


def test_readme_has_python_blocks_and_tags_every_block() -> None:
    blocks = readme_blocks()
    assert PYTHON_BLOCKS, "README.md has no python block to run"
    untagged = [line for line, language, _ in blocks if language not in SHELL_LANGUAGES | {"python", "text"}]
    # An untagged or oddly tagged block would be neither run nor known to be shell.
    assert not untagged, f"README.md blocks at lines {untagged} name no known language"
    unchecked = [line for line, code, shown in python_blocks() if "optimize()" in code and shown is None]
    assert not unchecked, f"README.md blocks at lines {unchecked} solve but show no output to check"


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
    assert_prints(result.stdout, shown)
