"""ctypes access to the fake solver library (fake-solver/) for tests.

The fake exports the solver entry points, a ``fake_*`` control API and its list
of entry points with their C signatures (``FakeSolver.entry_points``), taken
from their one declaration in solver_contract.h. Load it
from the same path the extension under test dlopens: both then share one copy of
the library and so one log, one set of counters and one set of injections.
Importing this module builds and loads nothing.
"""

from __future__ import annotations

import ctypes
import json
import os
import subprocess
from dataclasses import dataclass
from functools import cache, cached_property
from pathlib import Path
from typing import Any

ROOT = Path(__file__).resolve().parents[3]
# A sanitizer run points this at its own build of the test support.
BUILD_DIR = Path(os.environ.get("VELARIX_TEST_BUILD_DIR", ROOT / "build" / "test-support"))


@cache
def build_test_support() -> Path:
    """Configure and build the fake solver and the wrapper's own tests, once per process."""
    if not (BUILD_DIR / "CMakeCache.txt").exists():
        subprocess.run(
            ["cmake", "-S", str(ROOT), "-B", str(BUILD_DIR), "-DVELARIX_BUILD_MODULE=OFF",
             "-DVELARIX_BUILD_TESTS=ON", "-DCMAKE_BUILD_TYPE=Debug"],
            check=True, stdout=subprocess.DEVNULL,
        )
    subprocess.run(["cmake", "--build", str(BUILD_DIR), "-j2"], check=True, stdout=subprocess.DEVNULL)
    return BUILD_DIR


def fake_library(build: bool = True) -> Path:
    """The fake solver library of the test-support build, brought up to date first unless `build` is false."""
    if build:
        build_test_support()
    return BUILD_DIR / "fake-solver" / "libfakegurobi.so"


@dataclass(frozen=True)
class EntryPoint:
    """One solver entry point as solver_contract.h declares it (the fake reports it)."""

    name: str
    required: bool
    result: str  # the C result type, for example "int"
    parameters: str  # the C parameter list in parentheses

    def ctypes_signature(self) -> tuple[Any, list[Any]]:
        """(restype, argtypes) for calling this entry point through ctypes."""
        inner = self.parameters.strip()[1:-1]
        declarations = [part for part in inner.split(",") if part.strip()]
        return _c_type(self.result), [_c_type(_without_name(part)) for part in declarations]


def _without_name(declaration: str) -> str:
    words = declaration.replace("*", " * ").split()
    return " ".join(words[:-1])  # the last word is the parameter's name


_C_TYPES: dict[str, Any] = {
    "void": None, "int": ctypes.c_int, "double": ctypes.c_double, "char": ctypes.c_char,
    "int *": ctypes.POINTER(ctypes.c_int), "double *": ctypes.POINTER(ctypes.c_double),
    "char *": ctypes.c_char_p, "const char *": ctypes.c_char_p, "char * *": ctypes.POINTER(ctypes.c_char_p),
    "GRBenv *": ctypes.c_void_p, "GRBmodel *": ctypes.c_void_p,
    "GRBenv * *": ctypes.POINTER(ctypes.c_void_p), "GRBmodel * *": ctypes.POINTER(ctypes.c_void_p),
}


def _c_type(declaration: str) -> Any:
    spelled = " ".join(declaration.replace("*", " * ").split())
    if spelled not in _C_TYPES:
        raise ValueError(f"no ctypes type for the C type {spelled!r}: add it to _C_TYPES")
    return _C_TYPES[spelled]


_c = ctypes
_SIGNATURES: dict[str, tuple[Any, tuple[Any, ...]]] = {
    "fake_reset": (None, ()),
    "fake_set_result": (None, (_c.c_char_p, _c.c_int, _c.c_int)),
    "fake_set_int_attr": (None, (_c.c_char_p, _c.c_int)),
    "fake_set_dbl_attr": (None, (_c.c_char_p, _c.c_double)),
    "fake_set_dbl_attr_element": (None, (_c.c_char_p, _c.c_int, _c.c_double)),
    "fake_clear_attrs": (None, ()),
    "fake_set_recording": (None, (_c.c_int,)),
    "fake_log_json": (_c.c_char_p, ()),
    "fake_clear_log": (None, ()),
    "fake_call_count": (_c.c_longlong, ()),
    "fake_live_envs": (_c.c_int, ()),
    "fake_live_models": (_c.c_int, ()),
    "fake_envs_created": (_c.c_longlong, ()),
    "fake_models_created": (_c.c_longlong, ()),
    "fake_envs_freed": (_c.c_longlong, ()),
    "fake_models_freed": (_c.c_longlong, ()),
    "fake_bad_handles": (_c.c_longlong, ()),
    "fake_terminations": (_c.c_longlong, ()),
    "fake_entry_points": (_c.c_char_p, ()),
}


class FakeSolver:
    """The control API of one fake solver library, loaded from ``path``."""

    def __init__(self, path: str | os.PathLike[str]) -> None:
        self.path = os.fspath(path)
        self._lib = ctypes.CDLL(self.path)
        for name, (restype, argtypes) in _SIGNATURES.items():
            fn = getattr(self._lib, name)
            fn.restype = restype
            fn.argtypes = argtypes

    def __repr__(self) -> str:
        return f"FakeSolver({self.path!r})"

    @cached_property
    def entry_points(self) -> tuple[EntryPoint, ...]:
        """Every entry point the fake implements, required then optional, in table order."""
        return tuple(EntryPoint(**entry) for entry in json.loads(self._lib.fake_entry_points()))

    def _check_entry(self, name: str) -> None:
        if name not in {entry.name for entry in self.entry_points}:
            raise ValueError(f"not a solver entry point: {name!r}")

    # Setup -----------------------------------------------------------------

    def reset(self) -> None:
        """Clear log, injections, attributes, parameters, counters and ids."""
        self._lib.fake_reset()

    def set_result(self, entry: str, code: int, after: int = 0) -> None:
        """Let the first ``after`` calls of ``entry`` work, then return ``code``.

        ``code == 0`` removes the injection.
        """
        self._check_entry(entry)
        self._lib.fake_set_result(entry.encode(), code, after)

    def set_int_attr(self, name: str, value: int) -> None:
        self._lib.fake_set_int_attr(name.encode(), value)

    def set_dbl_attr(self, name: str, value: float) -> None:
        self._lib.fake_set_dbl_attr(name.encode(), value)

    def set_dbl_attr_element(self, name: str, element: int, value: float) -> None:
        self._lib.fake_set_dbl_attr_element(name.encode(), element, value)

    def clear_attrs(self) -> None:
        self._lib.fake_clear_attrs()

    def set_recording(self, on: bool) -> None:
        """Turn the call log on or off (results and counters work either way)."""
        self._lib.fake_set_recording(1 if on else 0)

    # The log -----------------------------------------------------------------

    def calls(self, fn: str | None = None) -> list[dict[str, Any]]:
        """The recorded calls in order, optionally only those of entry point ``fn``."""
        if fn is not None:
            self._check_entry(fn)
        log = json.loads(self._lib.fake_log_json())
        return log if fn is None else [c for c in log if c["fn"] == fn]

    def fns(self) -> list[str]:
        """The entry point names of the recorded calls, in order."""
        return [c["fn"] for c in self.calls()]

    def clear_log(self) -> None:
        self._lib.fake_clear_log()

    # Counters ----------------------------------------------------------------

    def call_count(self) -> int:
        return self._lib.fake_call_count()

    def live_envs(self) -> int:
        return self._lib.fake_live_envs()

    def live_models(self) -> int:
        return self._lib.fake_live_models()

    def envs_created(self) -> int:
        return self._lib.fake_envs_created()

    def models_created(self) -> int:
        return self._lib.fake_models_created()

    def envs_freed(self) -> int:
        return self._lib.fake_envs_freed()

    def models_freed(self) -> int:
        return self._lib.fake_models_freed()

    def bad_handles(self) -> int:
        return self._lib.fake_bad_handles()

    def terminations(self) -> int:
        """How many GRBterminate calls came in (they take no lock, so they are not logged)."""
        return self._lib.fake_terminations()
