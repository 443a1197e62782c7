"""Files that are not a usable solver library, and a solver that refuses to start.

Each is refused with the exact fatal exception, a notice on the process's
standard error, and nothing of the library left loaded or allocated.
"""

from __future__ import annotations

import _ctypes
import os
import random
import shutil
from pathlib import Path
from typing import Callable

import pytest

import velarix_gurobi
from fake_solver import ENTRY_POINTS, FakeSolver

PREFIX = "construction step returned an error where a result was expected: "


def mapped(path: str | os.PathLike[str]) -> bool:
    """Whether any part of the file is mapped into this process."""
    target = os.path.realpath(path)
    with open("/proc/self/maps") as maps:
        return any(line.rstrip("\n").endswith(" " + target) for line in maps)


def fatal_construction(capfd: pytest.CaptureFixture[str], **arguments: object) -> str:
    """The message of the fatal exception that Model(**arguments) raises; checks its notice on fd 2."""
    capfd.readouterr()
    with pytest.raises(BaseException) as caught:
        velarix_gurobi.Model(**arguments)
    assert type(caught.value).__name__ == "InternalFailure"
    message = str(caught.value)
    notice = capfd.readouterr().err
    assert notice.startswith("velarix_gurobi: internal failure at model_construction.cpp:")
    assert notice.endswith(f": {message}\n") and notice.count("\n") == 1
    return message


def write(content: bytes) -> Callable[[Path], Path]:
    def make(folder: Path) -> Path:
        path = folder / "libgurobi-bad.so"
        path.write_bytes(content)
        return path

    return make


def directory(folder: Path) -> Path:
    path = folder / "libgurobi-dir.so"
    path.mkdir()
    return path


RANDOM_BYTES = bytes(random.Random(20240607).randrange(256) for _ in range(4096))
ELF32_HEADER = b"\x7fELF\x01\x01\x01" + bytes(57)


@pytest.mark.parametrize(
    ("make", "reason"),
    [
        (lambda folder: folder / "missing.so", "cannot open shared object file: No such file or directory"),
        (directory, "cannot read file data: Is a directory"),
        (write(b""), "file too short"),
        (write(RANDOM_BYTES), "invalid ELF header"),
        (write(b"this is not a shared library\n" * 200), "invalid ELF header"),
        (write(ELF32_HEADER), "wrong ELF class: ELFCLASS32"),
    ],
    ids=["missing", "directory", "empty", "random-bytes", "text", "32-bit-elf"],
)
def test_a_file_that_is_no_library_is_refused_by_the_loader(tmp_path: Path, capfd, make, reason: str) -> None:
    path = make(tmp_path)
    message = fatal_construction(capfd, dll_path=str(path))
    assert message == PREFIX + f'DlOpen {{ source: "{path}: {reason}" }}'
    assert not mapped(path)


def test_a_bare_name_is_searched_for_like_the_loader_does(capfd) -> None:
    name = "libvelarix-no-such-solver-library.so"
    assert fatal_construction(capfd, dll_path=name) == PREFIX + f'DlOpen {{ source: "{name}: cannot open shared object file: No such file or directory" }}'


@pytest.mark.parametrize("entry", ENTRY_POINTS)
def test_a_library_lacking_one_entry_point_is_refused_and_unloaded(fake_dir: Path, capfd, entry: str) -> None:
    path = fake_dir / f"libfakegurobi_without_{entry}.so"
    assert not mapped(path)  # nothing in this process loads the variants itself
    message = fatal_construction(capfd, dll_path=str(path))
    assert message == PREFIX + f'DlSym {{ source: "{path}: undefined symbol: {entry}" }}'
    assert not mapped(path)


STEP_FAILURES = {
    "GRBloadenv": ("Failed to load Gurobi environment", ["GRBloadenv", "GRBfreeenv"]),
    "GRBstartenv": ("Failed to start Gurobi environment", ["GRBloadenv", "GRBstartenv", "GRBfreeenv"]),
    "GRBnewmodel": ("Failed to create Gurobi model", ["GRBloadenv", "GRBstartenv", "GRBnewmodel", "GRBfreeenv"]),
}


@pytest.mark.parametrize("code", [1, 10009, -1, 2**31 - 1, -(2**31)])
@pytest.mark.parametrize("entry", sorted(STEP_FAILURES))
def test_a_failing_construction_step_releases_everything(fake_path: str, tmp_path: Path, capfd, entry: str,
                                                         code: int) -> None:
    # A private copy, so that the loader's count of this library is ours to watch.
    copy = tmp_path / "libfakegurobi-copy.so"
    shutil.copyfile(fake_path, copy)
    solver = FakeSolver(copy)
    solver.reset()
    solver.set_result(entry, code)

    message = fatal_construction(capfd, dll_path=str(copy))

    text, steps = STEP_FAILURES[entry]
    assert message == PREFIX + f'"{text}: error code {code}"'
    assert solver.fns() == steps
    freed = solver.calls("GRBfreeenv")[0]
    assert freed["freed"] and freed["env"] == solver.calls("GRBloadenv")[0]["env"]
    assert solver.envs_created() == solver.envs_freed() == 1
    assert solver.live_envs() == solver.live_models() == solver.models_created() == 0
    assert solver.bad_handles() == 0

    # Dropping the test's own handle must unload the library: the module kept none.
    _ctypes.dlclose(solver._lib._handle)
    del solver
    assert not mapped(copy)
