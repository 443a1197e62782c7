"""ctypes access to the fake solver library (fake-solver/fake_solver.cpp) for tests.

The fake exports the solver entry points and a ``fake_*`` control API. Load it
from the same path the extension under test dlopens: both then share one copy of
the library and so one log, one set of counters and one set of injections.
Importing this module builds and loads nothing.
"""

from __future__ import annotations

import ctypes
import json
import os
import re
from pathlib import Path
from typing import Any

# The solver entry points, in table order: read from their one declaration, the
# X-macro in solver_c_api.h, so that a new entry point needs no copy here.
C_API_HEADER = Path(__file__).resolve().parents[3] / "orbel-solver-gurobi" / "src" / "wrapper" / "solver_c_api.h"


def _declared_entry_points(header: Path, macro: str = "ORBEL_SOLVER_ENTRY_POINTS(X)",
                           entry: str = "X") -> tuple[str, ...]:
    lines = iter(header.read_text().splitlines())
    for line in lines:
        if line.startswith("#define " + macro):
            break
    table = [line]
    while table[-1].rstrip().endswith("\\"):
        table.append(next(lines))
    names = tuple(re.findall(r"\b" + entry + r"\((\w+),", "\n".join(table)))
    # An empty table would silently empty every test parametrized by it.
    if not names:
        raise RuntimeError(f"no entry points found in {header}")
    return names


ENTRY_POINTS = _declared_entry_points(C_API_HEADER)
# Those a library may lack and still load: attribute reads and changes, files, the IIS, stopping a solve.
OPTIONAL_ENTRY_POINTS = (
    _declared_entry_points(C_API_HEADER, "ORBEL_SOLVER_READ_ENTRY_POINTS(OPTIONAL)", "OPTIONAL")
    + _declared_entry_points(C_API_HEADER, "ORBEL_SOLVER_CHANGE_ENTRY_POINTS(OPTIONAL)", "OPTIONAL")
    + ("GRBterminate",)
)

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
}


def _check_entry(name: str) -> None:
    if name not in ENTRY_POINTS + OPTIONAL_ENTRY_POINTS:
        raise ValueError(f"not a solver entry point: {name!r}")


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

    # Setup -----------------------------------------------------------------

    def reset(self) -> None:
        """Clear log, injections, attributes, parameters, counters and ids."""
        self._lib.fake_reset()

    def set_result(self, entry: str, code: int, after: int = 0) -> None:
        """Let the first ``after`` calls of ``entry`` work, then return ``code``.

        ``code == 0`` removes the injection.
        """
        _check_entry(entry)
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
            _check_entry(fn)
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
