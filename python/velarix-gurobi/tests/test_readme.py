"""Every ```python block of README.md runs, each in a fresh interpreter.

The blocks call Model() without a library path, as a reader would, so each run
gets GUROBI_HOME pointing at a folder whose lib/ holds the solver library: a
copy of the fake solver always, and the real library where a license lets this
module use it. On the fake, every solve reports Optimal and no value can be
read, so results print as None.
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


PYTHON_BLOCKS = [
    pytest.param(code, id=f"README.md:{line}") for line, language, code in readme_blocks() if language == "python"
]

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


def run_block(code: str, library: Path, tmp_path: Path, *, fake: bool) -> subprocess.CompletedProcess[str]:
    lib = tmp_path / "gurobi-home" / "lib"
    lib.mkdir(parents=True)
    if fake:
        # A name the library search accepts; the fake's control calls use the same file.
        installed = lib / "libgurobi_fake100.so"
        shutil.copyfile(library, installed)
    else:
        installed = lib / library.name
        installed.symlink_to(library)
    block = tmp_path / "block.py"
    block.write_text(code, encoding="utf-8")
    env = dict(os.environ, GUROBI_HOME=str(lib.parent))
    return subprocess.run(
        [sys.executable, "-c", RUNNER, str(block), str(TESTS), str(installed) if fake else ""],
        cwd=tmp_path, env=env, capture_output=True, text=True, timeout=300,
    )


def test_readme_has_python_blocks_and_tags_every_block() -> None:
    blocks = readme_blocks()
    assert PYTHON_BLOCKS, "README.md has no python block to run"
    untagged = [line for line, language, _ in blocks if language not in SHELL_LANGUAGES | {"python"}]
    # An untagged or oddly tagged block would be neither run nor known to be shell.
    assert not untagged, f"README.md blocks at lines {untagged} name no known language"


@pytest.mark.parametrize("code", PYTHON_BLOCKS)
def test_block_runs_on_the_fake_solver(code: str, fake_path: str, tmp_path: Path) -> None:
    result = run_block(code, Path(fake_path), tmp_path, fake=True)
    assert result.returncode == 0, result.stdout + result.stderr


@pytest.mark.parametrize("code", PYTHON_BLOCKS)
def test_block_runs_on_the_real_solver(code: str, real_solver: str, tmp_path: Path) -> None:
    result = run_block(code, Path(real_solver), tmp_path, fake=False)
    assert result.returncode == 0, result.stdout + result.stderr
