"""Where the engine finds HiGHS, what it refuses, and how it says why.

The engine loads HiGHS once per process, so each case runs in a fresh one.
"""

from __future__ import annotations

import ctypes as C
import json
import os
import re
import shutil
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path
from typing import Callable

import pytest
import velarix_gurobi_highs
from solver_contract import ERROR

HERE = Path(__file__).resolve().parent
ENGINE = Path(velarix_gurobi_highs.library_path())
SHIPPED_HIGHS = ENGINE.parent / "libhighs.so"
NEEDED = "the engine needs HiGHS 1.16.1 or later"

# Loads an environment and reports what the engine said and which libhighs
# files the process mapped.
LOAD_SCRIPT = """
import ctypes as C, json, sys
sys.path.insert(0, {here!r})
from engine_driver import load
lib = load()
env = C.c_void_p()
loaded = lib.GRBloadenv(C.byref(env), None)
handed_back = env.value is not None
message = lib.GRBgeterrormsg(env).decode()
lib.GRBfreeenv(env)
empty = C.c_void_p()
created = lib.GRBemptyenv(C.byref(empty))
started = lib.GRBstartenv(empty)
started_message = lib.GRBgeterrormsg(empty).decode()
lib.GRBfreeenv(empty)
with open("/proc/self/maps") as maps:
    mapped = sorted({{line.split()[-1] for line in maps if "libhighs" in line}})
print(json.dumps(dict(loaded=loaded, handed_back=handed_back, message=message, created=created,
                      started=started, started_message=started_message, mapped=mapped)))
"""

# A library that passes for an old HiGHS, and says so when anything loads it.
OLD_HIGHS_SOURCE = r"""
#include <stdio.h>
#include <stdlib.h>
__attribute__((constructor)) static void announce(void) {
    const char* marker = getenv("PLANTED_MARKER");
    if (marker != NULL) { FILE* f = fopen(marker, "w"); if (f != NULL) fclose(f); }
}
int Highs_versionMajor(void) { return 1; }
int Highs_versionMinor(void) { return 15; }
int Highs_versionPatch(void) { return 1; }
"""


def run_load(environ_changes: dict[str, str]) -> dict[str, object]:
    environ = {k: v for k, v in os.environ.items() if k not in ("VELARIX_HIGHS_LIBRARY", "LD_LIBRARY_PATH")}
    environ.update(environ_changes)
    done = subprocess.run([sys.executable, "-c", LOAD_SCRIPT.format(here=str(HERE))],
                          capture_output=True, text=True, env=environ, timeout=120)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


@pytest.fixture(scope="module")
def old_highs(tmp_path_factory: pytest.TempPathFactory) -> Path:
    compiler = shutil.which("cc") or shutil.which("gcc")
    if compiler is None:
        pytest.skip("no C compiler to build a stand-in for an old HiGHS")
    folder = tmp_path_factory.mktemp("old-highs")
    source = folder / "old_highs.c"
    source.write_text(OLD_HIGHS_SOURCE)
    library = folder / "libhighs.so"
    subprocess.run([compiler, "-shared", "-fPIC", "-o", str(library), str(source)], check=True, timeout=120)
    return library


def mapped_library(name: str) -> str:
    """The path of a system library this process has mapped (the variable takes a path, not a name to search)."""
    import zlib  # noqa: F401 - maps libz

    with open("/proc/self/maps") as maps:
        paths = [line.split()[-1] for line in maps if f"/{name}" in line]
    if not paths:
        pytest.skip(f"no {name} mapped in this process")
    return paths[0]


def cut_copy(tmp_path: Path) -> Path:
    cut = tmp_path / "libhighs.so"
    with open(SHIPPED_HIGHS, "rb") as whole:
        cut.write_bytes(whole.read(4096))
    return cut


@dataclass
class Refusal:
    library: Callable[[Path, Path], str]  # (scratch folder, old HiGHS) -> the VELARIX_HIGHS_LIBRARY value
    reason: Callable[[str], str]  # the value -> what the engine says after the path
    mapped: bool  # whether the refused file was mapped at all


REFUSALS = {
    "missing": Refusal(lambda tmp, old: str(tmp / "nowhere" / "libhighs.so"),
                       lambda path: f"{path}: cannot open shared object file: No such file or directory", True),
    "not-highs": Refusal(lambda tmp, old: mapped_library("libz.so"),
                         lambda path: "it reports no HiGHS version (", True),
    "too-old": Refusal(lambda tmp, old: str(old),
                       lambda path: f"found HiGHS 1.15.1, but {NEEDED}", True),
    # Cut at 4,096 bytes, the file would crash the system loader (SIGBUS); it is never mapped.
    "truncated": Refusal(lambda tmp, old: str(cut_copy(tmp)),
                         lambda path: f"{path}: file is truncated (4096 bytes, its ELF headers describe "
                                      f"{SHIPPED_HIGHS.stat().st_size})", False),
}


@pytest.mark.parametrize("case", REFUSALS.values(), ids=REFUSALS.keys())
def test_a_refused_highs_gives_10009_and_the_reason(case: Refusal, tmp_path: Path, old_highs: Path) -> None:
    library = case.library(tmp_path, old_highs)
    result = run_load({"VELARIX_HIGHS_LIBRARY": library})

    # As Gurobi's GRBloadenv: the environment comes back, holding the message, for the caller to free.
    assert (result["loaded"], result["handed_back"]) == (ERROR.NO_LICENSE, True)
    prefix = f"HiGHS could not be loaded from {library} (named by VELARIX_HIGHS_LIBRARY): "
    assert result["message"].startswith(prefix + case.reason(library)), result["message"]
    # An empty environment is made without HiGHS; starting it is what fails, with the same reason.
    assert (result["created"], result["started"], result["started_message"]) == (0, ERROR.NO_LICENSE, result["message"])
    if not case.mapped:
        assert result["mapped"] == []


def test_without_a_setting_the_highs_beside_the_engine_is_used(tmp_path: Path, old_highs: Path) -> None:
    # A libhighs.so on the loader's search path is never looked at: had the
    # engine loaded it, its constructor would have left the marker.
    marker = tmp_path / "planted-code-ran"
    result = run_load({"LD_LIBRARY_PATH": str(old_highs.parent), "PLANTED_MARKER": str(marker)})
    assert (result["loaded"], result["message"], result["created"], result["started"]) == (0, "", 0, 0)
    assert result["mapped"] == [str(SHIPPED_HIGHS.resolve())]
    assert not marker.exists()


def test_the_engine_holds_no_path_of_the_machine_it_was_built_on() -> None:
    # What `strings` would show. A temporary build folder or a cache compiled in is a place where a planted file
    # could be loaded from. (Source paths are left alone: a sanitized build names its sources in its reports,
    # and the source tree may itself lie under /tmp.)
    contents = ENGINE.read_bytes().replace(str(HERE.parents[1]).encode() + b"/", b"")
    if b"__ubsan_handle_" in contents:
        # UBSan's check sites name the header they were compiled from by its full path: GCC's prefix maps do not
        # reach those names. They are text for a report, never a path anything is loaded from.
        contents = re.sub(rb"[^\0]*/include/highs/[^\0]*\.h(?=\0)", b"", contents)
    cache = os.environ.get("XDG_CACHE_HOME") or str(Path.home() / ".cache")
    for path in {"/tmp/", "pip-build-env", "highs_dist", cache, os.environ.get("VELARIX_HIGHS_PREFIX") or cache}:
        assert path.encode() not in contents, path


def test_geterrormsg_of_a_handle_that_is_no_environment(lib: C.CDLL) -> None:
    assert lib.GRBgeterrormsg(None) == b""
    assert lib.GRBgeterrormsg(C.create_string_buffer(64)) == b""
