"""Building and destroying a Model against the fake solver: the calls, the failures, the clean-up."""

from __future__ import annotations

import _ctypes
import contextlib
import io
import json
import os
import random
import re
import shutil
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable, Optional

import pytest

from solver_contract import ENTRY_POINTS, ERROR
from velarix_helpers import PREFIX, fatal_notice, mapped
from fake_solver import FakeSolver
from velarix_gurobi import Model

NOTICE = ("No DLL path provided, attempting to load Gurobi library from environment variables"
          " and common locations.\n")
CONSTRUCTION = ["GRBloadenv", "GRBstartenv", "GRBnewmodel", "GRBfreeenv"]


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
    env = {**os.environ, "GUROBI_HOME": str(missing), "VELARIX_GUROBI_NO_FALLBACK": "1"}
    result = run_python(SEARCH_FAILS, *args, env=env, merged=True)
    message = f'{PREFIX}"Gurobi library not found at expected path: {missing}"'
    assert result.returncode == 0
    # The failure's message goes on with a hint.
    assert re.match(re.escape(NOTICE) + fatal_notice(message).removesuffix("\n") + "\n", result.stdout), result.stdout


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


DESTRUCTION = r"""
import _ctypes, json, sys
import velarix_gurobi
from fake_solver import FakeSolver

path = sys.argv[1]

def mapped():
    with open("/proc/self/maps") as maps:
        return path in maps.read()

solver = FakeSolver(path)
solver.reset()
model = velarix_gurobi.Model(dll_path=path)
_ctypes.dlclose(solver._lib._handle)
held = mapped()
del model
print(json.dumps({"held": held, "mapped": mapped()}))
"""


def test_destruction_unloads_the_library(tmp_path, fake_path, run_python):
    # A fresh process, with its own ctypes handle closed: then only the
    # module's share keeps the library mapped.
    private = tmp_path / "libprivatefake.so"
    shutil.copy(fake_path, private)
    result = run_python(DESTRUCTION, str(private.resolve()))
    assert result.returncode == 0, result.stderr
    assert result.stderr == ""
    assert json.loads(result.stdout) == {"held": True, "mapped": False}


def test_trailing_nul_terminates_dll_path(fake, fake_path):
    model = Model(dll_path=fake_path + "\0")
    assert fake.fns() == CONSTRUCTION
    del model


# --- every way construction fails ----------------------------------------------------
#
# Each case makes a library file (or none) in a scratch folder and names the
# fatal message, and, when the file is a fake solver, the calls it must see.
# Every failure must leave nothing allocated and nothing of the library mapped:
# the fake is a private copy, so that once this test closes its own handle no
# other share of it can keep it loaded.

RANDOM_BYTES = bytes(random.Random(20240607).randrange(256) for _ in range(4096))


@dataclass
class Failure:
    message: str  # {path} stands for the library's path as given, {cwd} for the current folder
    file: Optional[Callable[[Path], None]] = None  # writes the library; None: it is missing
    fake: Optional[str] = None  # a fake solver variant to copy ("" the full one), in place of `file`
    inject: tuple[str, int] = ("", 0)  # an entry point made to fail with a code
    name: str = "model"
    steps: list[str] = field(default_factory=list)  # the calls the fake sees
    path: Callable[[Path], str] = lambda folder: str(folder / "libsolver.so")


def dlopen_failure(reason: str, file: Optional[Callable[[Path], None]]) -> Failure:
    return Failure(f'DlOpen {{ source: "{{path}}: {reason}" }}', file=file)


def step_failure(entry: str, code: int, text: str, steps: list[str]) -> Failure:
    message = f'"{text}: error code {code}"'
    if entry != "GRBnewmodel":  # the library's own words about its environment follow
        message += f"\nthe library says: fake: {entry} returned {code}"
    return Failure(message, fake="", inject=(entry, code), steps=steps)


FAILURES = {
    # Files that are no library: the loader's own reason comes through.
    "missing": dlopen_failure("cannot open shared object file: No such file or directory", None),
    "directory": dlopen_failure("cannot read file data: Is a directory", Path.mkdir),
    "empty": dlopen_failure("file too short", Path.touch),
    "linker-script": dlopen_failure("file too short", lambda p: p.write_text("INPUT(libgurobi.so)\n")),
    "random-bytes": dlopen_failure("invalid ELF header", lambda p: p.write_bytes(RANDOM_BYTES)),
    "text": dlopen_failure("invalid ELF header", lambda p: p.write_bytes(b"not a shared library\n" * 200)),
    "32-bit-elf": dlopen_failure("wrong ELF class: ELFCLASS32", lambda p: p.write_bytes(b"\x7fELF\x01\x01\x01" + bytes(57))),
    # A bare name is a file in the current folder, never one the loader searches for.
    "bare-name": Failure('DlOpen { source: "{cwd}/{path}: cannot open shared object file: No such file or directory" }',
                         path=lambda folder: "libvelarix-no-such-solver-library.so"),
    "nul-in-dll-path": Failure("InteriorZeroElements", fake="",
                               path=lambda folder: str(folder / "libsolver.so") + "\0.old"),
    # A step the solver refuses: its code, whatever it is, and the loaded environment freed.
    **{f"{entry}-{code}": step_failure(entry, code, text, steps)
       for entry, text, steps in [
           ("GRBloadenv", "Failed to load Gurobi environment", ["GRBloadenv", "GRBfreeenv"]),
           ("GRBstartenv", "Failed to start Gurobi environment", ["GRBloadenv", "GRBstartenv", "GRBfreeenv"]),
           ("GRBnewmodel", "Failed to create Gurobi model", CONSTRUCTION),
       ]
       for code in (1, 5, ERROR.NO_LICENSE, -1, -3, 2**31 - 1, -(2**31))},
    "nul-in-name": Failure("interior NUL character at position 1 in the text of bytes 97, 0, 98", fake="",
                           name="a\0b", steps=["GRBloadenv", "GRBstartenv", "GRBfreeenv"]),
}


@pytest.mark.parametrize("case", FAILURES.values(), ids=FAILURES.keys())
def test_construction_failure(case: Failure, tmp_path: Path, fake_dir: Path, internal_failure, capfd) -> None:
    check_construction_failure(case, tmp_path, fake_dir, internal_failure, capfd)


def test_library_without_a_required_entry_point_is_refused(required_entry: str, tmp_path: Path, fake_dir: Path,
                                                           internal_failure, capfd) -> None:
    # A library lacking any one is refused before any call. The copy's neutral
    # name makes sure the entry point in the message comes from the loader.
    case = Failure(f'DlSym {{ source: "{{path}}: undefined symbol: {required_entry}" }}', fake=required_entry)
    check_construction_failure(case, tmp_path, fake_dir, internal_failure, capfd)


def test_library_without_an_optional_entry_point_loads(optional_entry: str, fake_dir: Path) -> None:
    solver = FakeSolver(fake_dir / f"libfakegurobi_without_{optional_entry}.so")
    solver.reset()
    solver.set_int_attr("Status", 2)
    model = Model(dll_path=solver.path)
    assert model.add_variables(2) == [0, 1]
    assert model.optimize() == 1
    assert solver.fns() == [*CONSTRUCTION, "GRBaddvars", "GRBoptimize", "GRBgetintattr"]


def test_the_contract_mirror_reads_the_lists_as_the_compiler_expands_them(fake: FakeSolver) -> None:
    # The fake's list is the preprocessor's expansion of the header; the mirror parses the same header.
    def spelled(text: str) -> str:
        return " ".join(text.split())

    expanded = [(entry.name, entry.required, spelled(entry.result), spelled(entry.parameters))
                for entry in fake.entry_points]
    mirrored = [(entry.name, group == "required", spelled(entry.result), spelled(entry.parameters))
                for group in ("required", "optional") for entry in ENTRY_POINTS[group]]
    assert mirrored == expanded


def check_construction_failure(case: Failure, tmp_path: Path, fake_dir: Path, internal_failure, capfd) -> None:
    path = case.path(tmp_path)
    library = tmp_path / "libsolver.so"
    solver = None
    if case.fake is not None:
        variant = f"libfakegurobi_without_{case.fake}.so" if case.fake else "libfakegurobi.so"
        shutil.copyfile(fake_dir / variant, library)
        solver = FakeSolver(library)
        solver.reset()
        if case.inject[0]:
            solver.set_result(*case.inject)
    elif case.file is not None:
        case.file(library)

    message = internal_failure(Model, case.name, dll_path=path)

    # A hint may follow (test_engine_fallback.py checks those).
    expected = case.message.replace("{path}", path).replace("{cwd}", os.getcwd())
    assert (message + "\n").startswith(PREFIX + expected + "\n")
    assert capfd.readouterr().out == ""  # the search notice belongs to a call without dll_path
    if solver is not None:
        assert solver.fns() == case.steps
        if "GRBloadenv" in case.steps:
            # The environment the library handed back is the one freed, even after a failed load.
            (freed,) = solver.calls("GRBfreeenv")
            assert freed["freed"] and freed["env"] == solver.calls("GRBloadenv")[0]["env"]
        assert solver.envs_created() == solver.envs_freed() and solver.models_created() == 0
        assert (solver.live_envs(), solver.live_models(), solver.bad_handles()) == (0, 0, 0)
        # With the test's own handle closed, nothing may keep the library loaded.
        _ctypes.dlclose(solver._lib._handle)
        del solver
    if library.is_file():
        assert not mapped(library)


@pytest.mark.parametrize("library", ["engine", "fake"])
def test_a_library_cut_short_is_refused_before_it_is_mapped(library: str, engine_path: str, fake_path: str,
                                                           tmp_path: Path, internal_failure) -> None:
    # Mapped as it is, a file cut at 4,096 bytes would crash the system loader (SIGBUS).
    whole = Path(engine_path if library == "engine" else fake_path).read_bytes()
    cut = tmp_path / "libsolver.so"
    cut.write_bytes(whole[:4096])

    message = internal_failure(Model, "model", dll_path=str(cut))

    reason = f"{cut}: file is truncated (4096 bytes, its ELF headers describe {len(whole)})"
    assert message == PREFIX + f'DlOpen {{ source: "{reason}" }}'
    assert not mapped(cut)
