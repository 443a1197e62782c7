"""Drives the engine library through ctypes, as a C caller would."""

from __future__ import annotations

import ctypes as C
import os
import random
from collections.abc import Iterator, Sequence
from contextlib import contextmanager
from pathlib import Path
from typing import Any

import velarix_gurobi_highs

ROOT = Path(__file__).resolve().parents[2]


def _module(name: str, path: Path) -> Any:
    """The module `name` from `path`, also in a child interpreter whose path lacks its folder."""
    import importlib.util
    import sys

    if name in sys.modules:
        return sys.modules[name]
    spec = importlib.util.spec_from_file_location(name, path)
    assert spec is not None and spec.loader is not None
    module = importlib.util.module_from_spec(spec)
    sys.modules[name] = module
    spec.loader.exec_module(module)
    return module


# The entry points and their signatures as the contract's mirror reads them,
# in ctypes terms as the fake solver's tests spell them (fake_solver.py).
ENTRY_POINTS = _module("solver_contract", ROOT / "common" / "contract" / "solver_contract.py").ENTRY_POINTS
EntryPoint = _module("fake_solver", ROOT / "python" / "velarix-gurobi" / "tests" / "fake_solver.py").EntryPoint

INF = float("inf")


# Gurobi's callback signatures, and the entry points that take or serve them.
CALLBACK = C.CFUNCTYPE(C.c_int, C.c_void_p, C.c_void_p, C.c_int, C.c_void_p)
LOG_CALLBACK = C.CFUNCTYPE(C.c_int, C.c_char_p, C.c_void_p)
_CONSTRAINT_FROM_CALLBACK = [C.c_void_p, C.c_int, C.POINTER(C.c_int), C.POINTER(C.c_double), C.c_char, C.c_double]
CALLBACK_ENTRY_POINTS = {
    "GRBsetcallbackfunc": (C.c_int, [C.c_void_p, CALLBACK, C.c_void_p]),
    "GRBsetlogcallbackfunc": (C.c_int, [C.c_void_p, LOG_CALLBACK, C.c_void_p]),
    "GRBcbget": (C.c_int, [C.c_void_p, C.c_int, C.c_int, C.c_void_p]),
    "GRBcbsolution": (C.c_int, [C.c_void_p, C.POINTER(C.c_double), C.POINTER(C.c_double)]),
    "GRBcbproceed": (C.c_int, [C.c_void_p]),
    "GRBcbsetparam": (C.c_int, [C.c_void_p, C.c_char_p, C.c_char_p]),
    "GRBcbcut": (C.c_int, _CONSTRAINT_FROM_CALLBACK),
    "GRBcblazy": (C.c_int, _CONSTRAINT_FROM_CALLBACK),
}


def load() -> C.CDLL:
    """The installed engine, with every entry point's signature declared."""
    return declare(C.CDLL(velarix_gurobi_highs.library_path()))


def declare(lib: C.CDLL) -> C.CDLL:
    """Declares every entry point's signature as solver_contract.h gives it (read by the contract's mirror),
    those that take a callback with ctypes function types."""
    signatures = {}
    for group in ("required", "optional", "engine", "dropin"):
        for entry in ENTRY_POINTS[group]:
            signatures[entry.name] = EntryPoint(entry.name, group == "required", entry.result,
                                                entry.parameters).ctypes_signature()
    for name, (restype, argtypes) in (signatures | CALLBACK_ENTRY_POINTS).items():
        fn = getattr(lib, name)
        fn.restype, fn.argtypes = restype, argtypes
    return lib


def _doubles(values: Sequence[float] | None) -> C.Array[C.c_double] | None:
    return None if values is None else (C.c_double * len(values))(*values)


def _ints(values: Sequence[int] | None) -> C.Array[C.c_int] | None:
    return None if values is None else (C.c_int * len(values))(*values)


def _names(values: Sequence[str | None] | None) -> C.Array[C.c_char_p] | None:
    if values is None:
        return None
    return (C.c_char_p * len(values))(*[None if v is None else v.encode() for v in values])


class SolverError(Exception):
    def __init__(self, code: int) -> None:
        super().__init__(f"error code {code}")
        self.code = code


def ok(code: int) -> None:
    if code != 0:
        raise SolverError(code)


class Env:
    def __init__(self, lib: C.CDLL, handle: C.c_void_p) -> None:
        self.lib, self.handle = lib, handle

    def set(self, name: str, value: int | float | str) -> int:
        if isinstance(value, str):
            return self.lib.GRBsetstrparam(self.handle, name.encode(), value.encode())
        if isinstance(value, int):
            return self.lib.GRBsetintparam(self.handle, name.encode(), value)
        return self.lib.GRBsetdblparam(self.handle, name.encode(), value)

    def get_int(self, name: str) -> int:
        v = C.c_int()
        ok(self.lib.GRBgetintparam(self.handle, name.encode(), C.byref(v)))
        return v.value

    def get_dbl(self, name: str) -> float:
        v = C.c_double()
        ok(self.lib.GRBgetdblparam(self.handle, name.encode(), C.byref(v)))
        return v.value

    def get_str(self, name: str) -> str:
        buf = C.create_string_buffer(512)
        ok(self.lib.GRBgetstrparam(self.handle, name.encode(), buf))
        return buf.value.decode()


class Model:
    """A model with the engine's default parameters, output off."""

    def __init__(self, lib: C.CDLL, env: Env, name: str = "m") -> None:
        self.lib = lib
        self.handle = C.c_void_p()
        ok(lib.GRBnewmodel(env.handle, C.byref(self.handle), name.encode(), 0, None, None, None, None, None))
        self.env = Env(lib, C.c_void_p(lib.GRBgetenv(self.handle)))
        self.env.set("OutputFlag", 0)

    def add_vars(
        self,
        n: int,
        lb: Sequence[float] | None = None,
        ub: Sequence[float] | None = None,
        vtype: str | None = None,
        obj: Sequence[float] | None = None,
        names: Sequence[str | None] | None = None,
    ) -> int:
        return self.lib.GRBaddvars(
            self.handle, n, 0, None, None, None, _doubles(obj), _doubles(lb), _doubles(ub),
            None if vtype is None else vtype.encode(), _names(names),
        )

    def add_constr(self, ind: Sequence[int], val: Sequence[float], sense: str, rhs: float, name: str | None = None) -> int:
        return self.lib.GRBaddconstr(
            self.handle, len(ind), _ints(ind), _doubles(val), sense.encode(), rhs, None if name is None else name.encode()
        )

    def set_objective(self, coeffs: Sequence[float], sense: int = 1, constant: float = 0.0) -> None:
        ok(self.lib.GRBsetdblattrarray(self.handle, b"Obj", 0, len(coeffs), _doubles(coeffs)))
        ok(self.lib.GRBsetintattr(self.handle, b"ModelSense", sense))
        ok(self.lib.GRBsetdblattr(self.handle, b"ObjCon", constant))

    def optimize(self) -> int:
        ok(self.lib.GRBoptimize(self.handle))
        return self.int_attr("Status")

    def update(self) -> None:
        ok(self.lib.GRBupdatemodel(self.handle))

    def int_attr(self, name: str) -> int:
        v = C.c_int()
        ok(self.lib.GRBgetintattr(self.handle, name.encode(), C.byref(v)))
        return v.value

    def dbl_attr(self, name: str) -> float:
        v = C.c_double()
        ok(self.lib.GRBgetdblattr(self.handle, name.encode(), C.byref(v)))
        return v.value

    def str_attr(self, name: str) -> str:
        v = C.c_char_p()
        ok(self.lib.GRBgetstrattr(self.handle, name.encode(), C.byref(v)))
        return (v.value or b"").decode()

    def element(self, name: str, index: int) -> float:
        v = C.c_double()
        ok(self.lib.GRBgetdblattrelement(self.handle, name.encode(), index, C.byref(v)))
        return v.value

    def array(self, name: str, n: int) -> list[float]:
        values = (C.c_double * n)()
        ok(self.lib.GRBgetdblattrarray(self.handle, name.encode(), 0, n, values))
        return list(values)

    def values(self, kind: str, name: str, ids: Sequence[int] | int | None = None) -> list[Any]:
        """Attribute values of one kind ("int", "dbl", "char", "str"): every element
        when ids is None (by array), a list of ids (by list), or one id (by element)."""
        ctype = _CTYPES[kind]
        if isinstance(ids, int):
            one = ctype()
            ok(getattr(self.lib, f"GRBget{kind}attrelement")(self.handle, name.encode(), ids, C.byref(one)))
            return [_py(kind, one.value)]
        if ids is None:
            n = self.int_attr("NumVars" if _is_var_attr(self, name) else "NumConstrs")
            out = (ctype * n)()
            ok(getattr(self.lib, f"GRBget{kind}attrarray")(self.handle, name.encode(), 0, n, out))
        else:
            out = (ctype * len(ids))()
            ok(getattr(self.lib, f"GRBget{kind}attrlist")(self.handle, name.encode(), len(ids), _ints(ids), out))
        return [_py(kind, v) for v in out]

    def set_values(self, kind: str, name: str, ids: Sequence[int] | None, values: Sequence[Any]) -> int:
        """Sets by array from 0 when ids is None, else by list; the call's code."""
        ctype = _CTYPES[kind]
        arr = (ctype * len(values))(*[_c(kind, v) for v in values])
        if ids is None:
            return getattr(self.lib, f"GRBset{kind}attrarray")(self.handle, name.encode(), 0, len(values), arr)
        return getattr(self.lib, f"GRBset{kind}attrlist")(self.handle, name.encode(), len(ids), _ints(ids), arr)

    def code(self, fn: str, *args: object) -> int:
        """The result code of an entry point called on this model."""
        return getattr(self.lib, fn)(self.handle, *args)

    def free(self) -> None:
        if self.handle:
            ok(self.lib.GRBfreemodel(self.handle))
            self.handle = C.c_void_p()


_CTYPES: dict[str, Any] = {"int": C.c_int, "dbl": C.c_double, "char": C.c_char, "str": C.c_char_p}


def _py(kind: str, v: Any) -> Any:
    return v.decode() if kind in ("char", "str") and v is not None else v


def _c(kind: str, v: Any) -> Any:
    return v.encode() if kind in ("char", "str") and v is not None else v


def _is_var_attr(m: Model, name: str) -> bool:
    datatype, attrtype, settable = C.c_int(), C.c_int(), C.c_int()
    ok(m.lib.GRBgetattrinfo(m.handle, name.encode(), C.byref(datatype), C.byref(attrtype), C.byref(settable)))
    return attrtype.value == 1


def read_model(lib: C.CDLL, env: Env, path: str) -> Model:
    """A model read from a file, output off."""
    m = Model.__new__(Model)
    m.lib, m.handle = lib, C.c_void_p()
    ok(lib.GRBreadmodel(env.handle, path.encode(), C.byref(m.handle)))
    m.env = Env(lib, C.c_void_p(lib.GRBgetenv(m.handle)))
    m.env.set("OutputFlag", 0)
    return m


@contextmanager
def open_env(lib: C.CDLL) -> Iterator[Env]:
    """A loaded environment, freed on leaving."""
    handle = C.c_void_p()
    ok(lib.GRBloadenv(C.byref(handle), None))
    try:
        yield Env(lib, handle)
    finally:
        lib.GRBfreeenv(handle)


def child_environment(environ: dict[str, str] | None = None) -> dict[str, str]:
    """`environ` (default: this process's), for a child interpreter that imports this module."""
    env = dict(os.environ if environ is None else environ)
    here = Path(__file__).resolve().parent
    # This folder, the module tests' folder for the fake solver's list, and the contract's mirror.
    folders = [str(here), str(here.parents[1] / "python" / "velarix-gurobi" / "tests"),
               str(here.parents[1] / "common" / "contract")]
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [*folders, env.get("PYTHONPATH")]))
    return env


def hard_knapsack(model: Model) -> None:
    """A 4 x 40 binary knapsack, maximised, that HiGHS takes far longer than a minute to close, with an incumbent
    found at once: for tests that stop a solve midway."""
    rnd = random.Random(2)
    ok(model.add_vars(40, vtype="B" * 40))
    totals = [0] * 40
    for _ in range(4):
        a = [rnd.randint(0, 99) for _ in range(40)]
        ok(model.add_constr(list(range(40)), a, "<", sum(a) // 2))
        totals = [t + x for t, x in zip(totals, a)]
    model.set_objective(totals, sense=-1)
