"""Fixtures: the installed engine library, an environment and a model."""

from __future__ import annotations

import ctypes as C
import os
import shutil
import subprocess
from collections.abc import Callable, Iterator
from pathlib import Path

import pytest

from engine_driver import Env, Model, load, open_env


@pytest.fixture(scope="session")
def lib() -> C.CDLL:
    return load()


@pytest.fixture
def env(lib: C.CDLL) -> Iterator[Env]:
    with open_env(lib) as e:
        yield e


@pytest.fixture
def engine_model(lib: C.CDLL, env: Env) -> Iterator[Model]:
    m = Model(lib, env)
    yield m
    m.free()


def loaded_highs(lib: C.CDLL) -> str:
    """The path of the libhighs the engine loads."""
    with open_env(lib):
        for line in Path("/proc/self/maps").read_text().splitlines():
            path = line.split()[-1]
            if "libhighs" in Path(path).name:
                return path
    raise AssertionError("the engine loaded no libhighs")


@pytest.fixture(scope="session")
def stand_in_highs(lib: C.CDLL, tmp_path_factory: pytest.TempPathFactory) -> Callable[[str], str]:
    """Builds a stand-in HiGHS from C source that defines a few HiGHS functions
    (REAL_HIGHS names the real library, HighsInt is declared) and is linked
    against the real library, so that every other function resolves to it.
    Returns the path to load with VELARIX_HIGHS_LIBRARY."""
    compiler = shutil.which(os.environ.get("CC", "cc"))
    if compiler is None:
        pytest.skip("no C compiler to build a stand-in HiGHS")
    real = loaded_highs(lib)

    def build(source: str) -> str:
        folder = tmp_path_factory.mktemp("stand_in_highs")
        (folder / "stand_in.c").write_text("#include <dlfcn.h>\ntypedef int HighsInt;\n" + source)
        library = folder / "libhighs_stand_in.so"
        # The real library is linked by its soname, which the file shipped beside the engine does not carry.
        (folder / "libhighs.so.1").symlink_to(real)
        subprocess.run([compiler, "-shared", "-fPIC", f"-DREAL_HIGHS=\"{real}\"", str(folder / "stand_in.c"), "-o",
                        str(library), "-Wl,--no-as-needed", real, f"-Wl,-rpath,{folder}", "-ldl"],
                       check=True)
        return str(library)

    return build
