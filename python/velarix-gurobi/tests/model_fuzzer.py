"""A structured fuzzer of Model on the HiGHS engine: seeded sequences of
valid-typed calls with hostile values (infinities, NaN, 1e308, repeated ids,
names of 256 bytes, ids past the end, lists of the wrong length, ...) over
every method of the class. Each sequence runs in a process of its own, forked
from a server that has loaded the module, so that a crash (a signal) or a hang
(a call that does not return within the timeout) is caught and counted like
any other finding.

The methods and their parameters are read from the module itself: every
method of Model that carries a text signature is called, with the kinds of
its values taken from the type stub installed beside the module (and from the
parameters' names where the stub has no annotation). A method added later is
fuzzed without a change here.

After every refused call the model must be as it was: the next variable id
and the next constraint index are the ones expected, after an update the
solver counts the variables and constraints expected, and the model still
writes itself to an LP file and solves. A sequence ends with the same check:
no accepted call may leave a model that refuses every later call. Whatever fails is shrunk to a minimal sequence of calls and
printed as a program.

    python model_fuzzer.py --seeds 0-999 --calls 100 [--timeout 60] [--json]

prints one line per finding and a summary; docs/reference.md ("Fuzzing the
module") gives the long run.
"""

from __future__ import annotations

import argparse
import ast
import inspect
import json
import math
import os
import random
import re
import select
import shutil
import signal
import sys
import tempfile
import time
from array import array
from dataclasses import dataclass, field
from pathlib import Path
from typing import Any, Callable

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")  # no idle thread pool in the process that forks
os.environ.setdefault("OMP_NUM_THREADS", "1")

import numpy as np  # noqa: E402

import velarix_gurobi  # noqa: E402

INF = math.inf
NAN = math.nan

# Exceptions a call may raise when it refuses; anything else is a finding.
ORDINARY = (TypeError, ValueError, OverflowError, RuntimeError, NotImplementedError, OSError, MemoryError)

# Hostile values of each kind, drawn now and then beside plain ones.
HOSTILE_REALS = [0.0, -0.0, 1e308, -1e308, INF, -INF, NAN, 1e20, -1e20, 1e15, -1e15, 1e306, -1e304, 1e-300,
                 5e-324, 1e100, 1e101, 1e30, 2**53 + 1]
HOSTILE_IDS = [-1, 2**31 - 1, 2**31, 2**32, 2**63 - 1, 2**63, 2**64 - 1, 2**64, 10**30, True, 40, 1000]
HOSTILE_COUNTS = [-1, 2**31, 2**32, 2**64 - 1, 2**64, 10**30, 1000, 100000]
HOSTILE_TEXTS = ["", "a" * 255, "a" * 256, "é" * 128, "x\0y", "\0", "\ud800", " ", "x" * 5000, "c0", "x0", "R0",
                 "名前", "a b", "-", "\n"]
HOSTILE_CHARS = ["", "<=", "E", "L", "G", "x", "\0", "CC", "\ud800", "≤", "c", "b", "i", "s", "n", "e"]
SENSES = ["<", "=", ">"]
VTYPES = ["C", "B", "I", "S", "N"]

MODEL_ATTRIBUTES = ["Status", "ObjVal", "ObjBound", "MIPGap", "Runtime", "SolCount", "NodeCount", "IterCount",
                    "BarIterCount", "NumVars", "NumConstrs", "NumNZs", "NumIntVars", "NumBinVars", "IsMIP",
                    "ModelSense", "ObjCon", "ModelName", "objval", "ObjBoundC", "MaxCoeff", "X", "NoSuchAttribute", ""]
VARIABLE_ATTRIBUTES = ["X", "RC", "LB", "UB", "Obj", "VType", "VarName", "Start", "IISLB", "IISUB", "lb", "Pi",
                       "Status", "Xn", ""]
CONSTRAINT_ATTRIBUTES = ["Pi", "Slack", "RHS", "Sense", "ConstrName", "IISConstr", "rhs", "X", "NumVars", ""]
SETTABLE_VARIABLE = ["LB", "UB", "Obj", "Start", "VType", "VarName", "lb", "vtype", "X", "RHS", "Nope"]
SETTABLE_CONSTRAINT = ["RHS", "Sense", "ConstrName", "rhs", "sense", "Slack", "LB", "Nope"]
PARAMETERS = ["TimeLimit", "Silent", "Threads", "MIPGap", "Presolve", "Method", "OutputFlag", "FeasibilityTol",
              "IntFeasTol", "NodeLimit", "SolutionLimit", "Seed", "DualReductions", "LogToConsole", "MIPFocus",
              "Cuts", "Heuristics", "OptimalityTol", "BarConvTol", "IterationLimit", "NoSuchParameter", "threads", ""]
FILE_NAMES = ["m.lp", "m.mps", "m.sol", "m.lp.gz", "m.mps.gz", "m.txt", "missing/m.lp", "", ".", "m.bas", "m.mst",
              "m.prm", "m.ilp", "M.LP", "m.json"]

# How often each method is drawn: building calls most, the rest now and then.
WEIGHTS = {"add_variable": 6, "add_variables": 6, "add_constraint": 8, "add_constraints": 6, "set_objective": 4,
           "optimize": 4, "update": 3, "close": 0.1, "__exit__": 0.1, "read": 0.5, "write": 1, "compute_iis": 1}
DEFAULT_WEIGHT = 2


# What each method takes -------------------------------------------------------


@dataclass(frozen=True)
class Parameter:
    name: str
    kind: str
    required: bool


def stub_annotations() -> dict[str, dict[str, str]]:
    """Each method's parameters and their annotations, as the type stub gives them."""
    candidates = [Path(velarix_gurobi.__file__).with_name("velarix_gurobi.pyi"),
                  Path(__file__).resolve().parents[1] / "velarix_gurobi.pyi"]
    for stub in candidates:
        if stub.is_file():
            break
    else:
        return {}
    tree = ast.parse(stub.read_text())
    found: dict[str, dict[str, str]] = {}
    for node in ast.walk(tree):
        if isinstance(node, ast.ClassDef) and node.name == "Model":
            for item in node.body:
                if isinstance(item, ast.FunctionDef):
                    arguments = item.args.args + item.args.kwonlyargs
                    found[item.name] = {a.arg: ast.unparse(a.annotation) for a in arguments if a.annotation}
    return found


def parameter_kind(method: str, name: str, annotation: str) -> str:
    """The kind of value a parameter takes, from its annotation and, failing
    that, its name. Kinds are what `draw` knows how to make."""
    constraint = "constr" in method or "constr" in name
    if name == "dll_path":
        return "engine"
    if "_Path" in annotation or name == "path":
        return "path"
    if name == "out":
        return "out"
    if method in ("get_attr",) and name == "name":
        return "model attribute"
    if method.startswith("get_") and name == "name":
        return "constraint attribute" if constraint else "variable attribute"
    if method.startswith("set_") and method.endswith("_attr") and name == "name" and method != "set_optimizer_attr":
        return "settable constraint attribute" if constraint else "settable variable attribute"
    if method.startswith("set_") and method.endswith("_attr") and name == "values":
        return "attribute values"
    if name == "attr":
        return "parameter"
    if name == "value":
        return "parameter value"
    if name.startswith("exc_") or name == "traceback":
        return "none"
    if "_Matrix" in annotation:
        return "matrix"
    if annotation.startswith("bool"):
        return "flag"
    if annotation.count("_List[") >= 2 or (not annotation and name in ("fs_vars", "fs_coeffs")):
        inner = "ids" if ("SupportsIndex" in annotation or "vars" in name) else "reals"
        return "rows of " + inner
    listed = "_List[" in annotation or (not annotation and name.endswith("s"))
    if "SupportsIndex" in annotation or name in ("vars", "ids", "var_id") or name.endswith("_ids"):
        if name == "n":
            return "count"
        if method == "set_objective" and name == "sense":
            return "int32"
        ids = "constraint ids" if constraint and "var" not in name else "variable ids"
        return ids if listed else ids[:-1]
    if name in ("sense", "senses") or "_Sense" in annotation:
        return "senses" if listed else "sense"
    if name in ("vtype", "vtypes"):
        return "vtypes" if listed else "vtype"
    if "_Real" in annotation or name in ("lb", "ub", "rhs", "constant", "lbs", "ubs", "rhss", "coeffs", "values"):
        return "reals" if listed else "real"
    if "str" in annotation or name in ("name", "names"):
        return "texts" if listed else "text"
    return "anything"


def model_methods() -> dict[str, list[Parameter]]:
    """Every method of Model that publishes a text signature, with its parameters."""
    annotations = stub_annotations()
    found: dict[str, list[Parameter]] = {}
    for name in sorted(dir(velarix_gurobi.Model)):
        if name.startswith("__") and name not in ("__enter__", "__exit__"):
            continue
        member = getattr(velarix_gurobi.Model, name)
        if not callable(member) or getattr(member, "__text_signature__", None) is None:
            continue
        signature = inspect.signature(member)
        parameters = []
        for parameter in signature.parameters.values():
            if parameter.name in ("self", "cls", "type") or parameter.kind is parameter.VAR_KEYWORD:
                continue
            annotation = annotations.get(name, {}).get(parameter.name, "")
            parameters.append(Parameter(parameter.name, parameter_kind(name, parameter.name, annotation),
                                        parameter.default is inspect.Parameter.empty))
        found[name] = parameters
    return found


# Drawing values -----------------------------------------------------------------


class Draw:
    """Values of each kind from one seeded generator. Most are plain; some are
    hostile; list lengths within one call agree unless a mismatch is drawn."""

    def __init__(self, rng: random.Random) -> None:
        self.rng = rng
        self.length = 0
        self.row_lengths: list[int] = []
        self.attribute = ""

    def chance(self, p: float) -> bool:
        return self.rng.random() < p

    def start_call(self) -> None:
        self.length = self.rng.choice([0, 1, 1, 2, 2, 3, 4, 5, 8])
        self.row_lengths = [self.rng.choice([0, 1, 2, 2, 3, 4]) for _ in range(self.length)]
        self.attribute = ""

    def size(self) -> int:
        if self.chance(0.04):
            return max(0, self.length + self.rng.choice([-1, 1, 3]))
        return self.length

    def real(self) -> Any:
        r = self.rng.random()
        if r < 0.3:
            return self.rng.choice(HOSTILE_REALS)
        if r < 0.4:
            return self.rng.randint(-5, 5)
        return round(self.rng.uniform(-10, 10), self.rng.choice([0, 1, 3]))

    def var_id(self) -> Any:
        return self.rng.choice(HOSTILE_IDS) if self.chance(0.08) else self.rng.randrange(0, 8)

    def constraint_id(self) -> Any:
        return self.rng.choice(HOSTILE_IDS) if self.chance(0.08) else self.rng.randrange(0, 6)

    def text(self) -> str:
        return self.rng.choice(HOSTILE_TEXTS) if self.chance(0.2) else self.rng.choice(["x", "y", "row", "c", "v1"])

    def character(self, plain: list[str]) -> str:
        return self.rng.choice(HOSTILE_CHARS) if self.chance(0.06) else self.rng.choice(plain)

    def listing(self, element, kind: str, length: int | None = None) -> Any:
        values = [element() for _ in range(self.size() if length is None else length)]
        r = self.rng.random()
        if r < 0.12:
            dtype = {"ids": np.int64, "reals": np.float64, "chars": "U1"}.get(kind)
            if dtype is not None:
                try:
                    return np.array(values, dtype=dtype)
                except (OverflowError, ValueError, TypeError):
                    return values
        if r < 0.2:
            return tuple(values)
        if r < 0.23 and kind == "ids" and values == list(range(len(values))):
            return range(len(values))
        if r < 0.25 and kind == "reals":
            try:
                return array("d", [float(v) for v in values])
            except (OverflowError, TypeError):
                return values
        return values

    def rows(self, element, kind: str) -> Any:
        rows = [self.listing(element, kind, length) for length in self.row_lengths]
        if self.chance(0.03) and rows:
            rows[self.rng.randrange(len(rows))] = self.listing(element, kind, self.rng.randrange(0, 4))
        if self.chance(0.05) and rows and len(set(self.row_lengths)) == 1 and kind in ("ids", "reals"):
            dtype = np.int64 if kind == "ids" else np.float64
            try:
                return np.array([list(row) for row in rows], dtype=dtype).reshape(len(rows), self.row_lengths[0])
            except (OverflowError, ValueError, TypeError):
                return rows
        return rows

    def attribute_value(self) -> Any:
        name = self.attribute.lower()
        if name == "vtype":
            return self.character(VTYPES)
        if name == "sense":
            return self.character(SENSES + ["L", "G", "E"])
        if name in ("varname", "constrname"):
            return self.text()
        return self.real()

    def value(self, kind: str, scratch: str) -> Any:
        rng = self.rng
        if kind == "real":
            return self.real()
        if kind == "reals":
            return self.listing(self.real, "reals")
        if kind == "variable id":
            return self.var_id()
        if kind == "variable ids":
            return self.listing(self.var_id, "ids")
        if kind == "constraint id":
            return self.constraint_id()
        if kind == "constraint ids":
            return self.listing(self.constraint_id, "ids")
        if kind == "rows of ids":
            return self.rows(self.var_id, "ids")
        if kind == "rows of reals":
            return self.rows(self.real, "reals")
        if kind == "matrix":
            # Mostly compressed rows (indptr, indices, data), a row per entry
            # of the call's length; now and then dense rows, which the
            # methods refuse.
            if self.chance(0.8):
                indptr = [0]
                for length in self.row_lengths:
                    indptr.append(indptr[-1] + length)
                terms = indptr[-1]
                return (self.listing(lambda: indptr.pop(0) if indptr else 0, "ids", len(indptr)),
                        self.listing(self.var_id, "ids", terms), self.listing(self.real, "reals", terms))
            columns = rng.choice([0, 1, 2, 3, 5, 9])
            dense = [[self.real() if self.chance(0.6) else 0.0 for _ in range(columns)] for _ in range(self.length)]
            try:
                return np.array(dense, dtype=np.float64).reshape(self.length, columns)
            except (OverflowError, ValueError, TypeError):
                return dense
        if kind == "count":
            return rng.choice(HOSTILE_COUNTS) if self.chance(0.05) else rng.randrange(0, 6)
        if kind == "int32":
            return rng.choice([2**31, -(2**31) - 1, True, False, 2**40]) if self.chance(0.1) else rng.randint(-2, 2)
        if kind == "sense":
            return self.character(SENSES)
        if kind == "senses":
            return self.listing(lambda: self.character(SENSES), "chars")
        if kind == "vtype":
            return self.character(VTYPES)
        if kind == "vtypes":
            return self.listing(lambda: self.character(VTYPES), "chars")
        if kind == "text":
            return self.text()
        if kind == "texts":
            return self.listing(self.text, "texts")
        if kind == "model attribute":
            return rng.choice(MODEL_ATTRIBUTES)
        if kind == "variable attribute":
            return rng.choice(VARIABLE_ATTRIBUTES)
        if kind == "constraint attribute":
            return rng.choice(CONSTRAINT_ATTRIBUTES)
        if kind == "settable variable attribute":
            self.attribute = rng.choice(SETTABLE_VARIABLE)
            return self.attribute
        if kind == "settable constraint attribute":
            self.attribute = rng.choice(SETTABLE_CONSTRAINT)
            return self.attribute
        if kind == "attribute values":
            return self.listing(self.attribute_value, "values")
        if kind == "parameter":
            self.attribute = rng.choice(PARAMETERS)
            return self.attribute
        if kind == "parameter value":
            if self.attribute == "TimeLimit":
                # Never long: a sequence's solves must end within the hang timeout.
                return rng.choice([0.0, 1.0, 5.0, 1e-9, 10, -1.0, NAN, -INF, "1", True])
            if self.attribute.lower() == "threads":  # a thousand threads would only slow the run down
                return rng.choice([0, 1, 2, -1, 2**31, "1", 1.5])
            return rng.choice([True, False, 0, 1, 2, -1, 4, 1000, 2**31, 2**63, 0.5, 1e-9, 1e100, INF, -INF, NAN,
                               "1", "", "x\0"])
        if kind == "out":
            r = rng.random()
            if r < 0.6:
                return None
            if r < 0.85:
                return np.zeros(self.size(), dtype=np.float64)
            return rng.choice([np.zeros(2, dtype=np.int64), array("d", [0.0] * self.size()), bytearray(8)])
        if kind == "path":
            name = rng.choice(FILE_NAMES)
            return os.path.join(scratch, name) if name and self.chance(0.8) else name
        if kind == "flag":
            return rng.choice([True, False, None]) if self.chance(0.9) else rng.choice([0, 1, 2, -1, 1.5, "yes", [True]])
        if kind == "none":
            return None
        return self.rng.choice([None, 0, 1.5, "x", [0], [[0]], INF])


@dataclass
class Call:
    method: str
    args: tuple
    kwargs: dict

    def program(self) -> str:
        target = "velarix_gurobi.Model" if self.method == "read" else "m"
        parts = [show(v) for v in self.args] + [f"{k}={show(v)}" for k, v in self.kwargs.items()]
        return f"{target}.{self.method}({', '.join(parts)})"


def show(value: Any) -> str:
    """The value as Python source (with `inf`, `nan` and `np` in scope)."""
    if isinstance(value, float):
        if math.isnan(value):
            return "nan"
        if math.isinf(value):
            return "inf" if value > 0 else "-inf"
        return repr(value)
    if isinstance(value, np.ndarray):
        return f"np.array({show(value.tolist())}, dtype={str(value.dtype)!r})"
    if isinstance(value, array):
        return f"array({value.typecode!r}, {show(value.tolist())})"
    if isinstance(value, list):
        return "[" + ", ".join(show(v) for v in value) + "]"
    if isinstance(value, tuple):
        return "(" + ", ".join(show(v) for v in value) + ("," if len(value) == 1 else "") + ")"
    return repr(value)


def draw_call(draw: Draw, method: str, parameters: list[Parameter], scratch: str) -> Call:
    """One call of `method`: each optional parameter given now and then, by
    position until one goes by keyword; the engine's path as `"<engine>"`."""
    draw.start_call()
    args, kwargs = [], {}
    by_keyword = False
    for parameter in parameters:
        if not parameter.required and parameter.kind != "engine" and draw.chance(0.35):
            continue  # left to its default
        value = "<engine>" if parameter.kind == "engine" else draw.value(parameter.kind, scratch)
        by_keyword = by_keyword or draw.chance(0.3) or parameter.kind == "engine"
        if by_keyword:
            kwargs[parameter.name] = value
        else:
            args.append(value)
    return Call(method, tuple(args), kwargs)


def sequence(seed: int, count: int, scratch: str, methods: dict[str, list[Parameter]]) -> list[Call]:
    """The `count` calls of seed `seed`: the same on every run and in every process."""
    rng = random.Random(seed)
    draw = Draw(rng)
    names = sorted(methods)
    weights = [WEIGHTS.get(name, DEFAULT_WEIGHT) for name in names]
    calls = []
    for _ in range(count):
        method = rng.choices(names, weights)[0]
        calls.append(draw_call(draw, method, methods[method], scratch))
    return calls


# Running a sequence, in the process that runs it ------------------------------


class Finding(Exception):
    """What a sequence found wrong: its kind, which call, and what was seen."""

    def __init__(self, kind: str, call: int, detail: str) -> None:
        super().__init__(kind, call, detail)
        self.kind, self.call, self.detail = kind, call, detail


@dataclass
class Shadow:
    """What the model must hold and hand out next, kept apart from it."""

    next_variable: int = 0
    next_constraint: int = 0
    variables: int = 0
    constraints: int = 0
    closed: bool = False
    removed_variables: set = field(default_factory=set)
    removed_constraints: set = field(default_factory=set)


ADDED_ROWS = re.compile(r"rows? 0 (?:to (\d+) )?of the batch (?:was|were) added")


def account(call: Call, result: Any, model: Any, shadow: Shadow, position: int) -> None:
    """Moves the shadow on by what a successful call did."""
    method = call.method
    if method.startswith("add_") and ("variable" in method or "constraint" in method):
        # Every method that adds hands out ids by the same rule, whatever its
        # name: an id, or a list or range of them, from the next one on.
        variables = "variable" in method
        ids = [result] if isinstance(result, int) else list(result)
        first = shadow.next_variable if variables else shadow.next_constraint
        expect(ids == list(range(first, first + len(ids))), position,
               f"{method} returned {show(ids) if len(ids) < 20 else len(ids)} ids, expected them from {first}")
        if variables:
            shadow.next_variable += len(ids)
            shadow.variables += len(ids)
        else:
            shadow.next_constraint += len(ids)
            shadow.constraints += len(ids)
    elif method in ("remove_variables", "remove_constraints"):
        ids = {int(i) for i in (call.args[0] if call.args else call.kwargs["ids"])}
        removed = shadow.removed_variables if method == "remove_variables" else shadow.removed_constraints
        expect(not ids & removed, position, f"{method} took ids already removed: {sorted(ids & removed)}")
        removed |= ids
        if method == "remove_variables":
            shadow.variables -= len(ids)
        else:
            shadow.constraints -= len(ids)
    elif method in ("close", "__exit__"):
        shadow.closed = True
    elif method == "__enter__":
        expect(result is model, position, "__enter__ returned another object")
    elif method == "read" and result is not None:
        result.close()


def expect(condition: bool, position: int, detail: str) -> None:
    if not condition:
        raise Finding("inconsistent", position, detail)


def check_consistent(model: Any, shadow: Shadow, position: int, scratch: str) -> None:
    """After a refused call: the next ids are the expected ones, the solver
    holds the expected counts, and the model still writes itself to a file
    and solves."""
    variable = model.add_variable()
    expect(variable == shadow.next_variable, position,
           f"the next variable id is {variable}, expected {shadow.next_variable}")
    row = model.add_constraint([], [], 0.0, "<", 0.0)
    expect(row == shadow.next_constraint, position, f"the next constraint index is {row}, expected {shadow.next_constraint}")
    shadow.next_variable += 1
    shadow.next_constraint += 1
    shadow.variables += 1
    shadow.constraints += 1
    try:
        model.update()
    except RuntimeError as error:
        raise Finding("update refused", position, f"update() after a refused call: {error}") from None
    counts = (model.get_attr("NumVars"), model.get_attr("NumConstrs"))
    expect(counts == (shadow.variables, shadow.constraints), position,
           f"the solver holds {counts[0]} variables and {counts[1]} constraints, "
           f"expected {shadow.variables} and {shadow.constraints}")
    try:
        model.write(os.path.join(scratch, CHECK_FILE))
    except RuntimeError as error:
        raise Finding("write refused", position, f"write() after a refused call: {error}") from None
    try:
        status = model.optimize()
    except RuntimeError as error:
        raise Finding("solve refused", position, f"optimize() after a refused call: {error}") from None
    expect(type(status) is int, position, f"optimize() returned {status!r}")


def refused(call: Call, error: BaseException, model: Any, shadow: Shadow, position: int, scratch: str) -> None:
    if type(error).__name__ == "InternalFailure":
        raise Finding("fatal", position, f"InternalFailure: {error}")
    if not isinstance(error, ORDINARY):
        raise Finding("unexpected exception", position, f"{type(error).__name__}: {error}")
    if shadow.closed:
        # A class method reads a file whatever became of this model.
        expect(isinstance(error, RuntimeError) or call.method == "read", position,
               f"a closed model raised {type(error).__name__}: {error}")
        return
    if call.method == "add_constraints" and type(error) is RuntimeError:
        # Rows the solver took before the one it refused stay, with their indices.
        added = ADDED_ROWS.search(str(error))
        if added:
            rows = int(added.group(1)) + 1 if added.group(1) else 1
            shadow.next_constraint += rows
            shadow.constraints += rows
    check_consistent(model, shadow, position, scratch)


# Called with the position of each call as it starts, and of each refused
# call before the check that follows it.
on_call: Callable[[int], None] = lambda position: None
on_refused: Callable[[int], None] = lambda position: None


def run(engine: str, calls: list[Call], scratch: str) -> int:
    """Runs the calls on a fresh engine model; returns how many ran, or raises a Finding."""
    model = velarix_gurobi.Model(dll_path=engine)
    model.set_optimizer_attr("Silent", True)
    model.set_optimizer_attr("TimeLimit", 10.0)
    shadow = Shadow()
    for position, call in enumerate(calls):
        kwargs = {k: (engine if isinstance(v, str) and v == "<engine>" else v) for k, v in call.kwargs.items()}
        target = velarix_gurobi.Model if call.method == "read" else model
        on_call(position)
        try:
            result = getattr(target, call.method)(*call.args, **kwargs)
        except BaseException as error:  # noqa: BLE001 - every exception is judged
            if isinstance(error, (KeyboardInterrupt, SystemExit)):
                raise
            on_refused(position)
            refused(call, error, model, shadow, position, scratch)
            continue
        if shadow.closed and call.method not in ("close", "__exit__", "read"):
            raise Finding("inconsistent", position, f"{call.method} succeeded on a closed model")
        account(call, result, model, shadow, position)
    if not shadow.closed:
        try:
            model.update()
        except RuntimeError as error:
            raise Finding("update refused", len(calls), f"update() at the end: {error}") from None
        check_consistent(model, shadow, len(calls), scratch)
    return len(calls)


# The server: one forked process per sequence ------------------------------------


@dataclass
class Outcome:
    kind: str  # "ok", "crash", "hang", or a Finding's kind
    calls: int = 0
    call: int = -1
    detail: str = ""
    refused: list = field(default_factory=list)  # positions of the calls refused, each followed by a check

    def signature(self) -> tuple:
        """What a shrunk sequence must still show: the kind, and for a crash its signal."""
        return (self.kind, self.detail if self.kind == "crash" else "")


def run_in_child(job: Callable[[], int], timeout: float) -> Outcome:
    """Runs `job` (which returns how many calls it made, or raises a Finding)
    in a forked process, and judges how that process ended. The child writes
    a line per call as it starts and per refused call as it goes, and its
    report at the end; a hang is `timeout` seconds without a line."""
    global on_call, on_refused
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:  # the child: run, report through the pipe, and leave at once
        status = 0
        try:
            os.close(read_end)
            on_call = lambda position: os.write(write_end, f"call {position}\n".encode())  # noqa: E731
            on_refused = lambda position: os.write(write_end, f"refused {position}\n".encode())  # noqa: E731
            null = os.open(os.devnull, os.O_WRONLY)
            os.dup2(null, 1)
            os.dup2(null, 2)
            try:
                report = {"kind": "ok", "calls": job()}
            except Finding as finding:
                report = {"kind": finding.kind, "call": finding.call, "detail": finding.detail}
            except BaseException as error:  # noqa: BLE001 - a fault of the fuzzer, reported as such
                report = {"kind": "fuzzer error", "detail": f"{type(error).__name__}: {error}"}
            os.write(write_end, ("report " + json.dumps(report) + "\n").encode())
        except BaseException:  # noqa: BLE001
            status = 3
        finally:
            os._exit(status)
    os.close(write_end)
    data = b""
    deadline = time.monotonic() + timeout
    hung = False
    try:
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                os.kill(pid, signal.SIGKILL)
                hung = True
                break
            ready, _, _ = select.select([read_end], [], [], left)
            if ready:
                chunk = os.read(read_end, 65536)
                if not chunk:
                    break
                data += chunk
                deadline = time.monotonic() + timeout  # a call returned, or another started
    finally:
        os.close(read_end)
    _, status = os.waitpid(pid, 0)
    lines = data.decode().splitlines()
    refused_calls = [int(line.split()[1]) for line in lines if line.startswith("refused ")]
    started = [int(line.split()[1]) for line in lines if line.startswith("call ")]
    last = started[-1] if started else -1
    reports = [json.loads(line[len("report "):]) for line in lines if line.startswith("report ")]
    if hung:
        return Outcome("hang", last, last, f"call {last} did not return within {timeout:g} s", refused_calls)
    if os.WIFSIGNALED(status):
        return Outcome("crash", last, last, signal.Signals(os.WTERMSIG(status)).name, refused_calls)
    if not reports:
        return Outcome("crash", last, last, f"exit status {os.waitstatus_to_exitcode(status)} without a report",
                       refused_calls)
    report = reports[0]
    return Outcome(report["kind"], report.get("calls", 0), report.get("call", -1), report.get("detail", ""),
                   refused_calls)


def sequence_job(engine: str, calls: list[Call], scratch: str) -> Callable[[], int]:
    """The calls as a job for run_in_child, run in their own scratch folder."""

    def job() -> int:
        os.makedirs(scratch, exist_ok=True)
        os.chdir(scratch)
        return run(engine, calls, scratch)

    return job


def shrink(judge: Callable[[list[Call]], Outcome], calls: list[Call], failed: Outcome, budget: int = 200) -> list[Call]:
    """A shorter sequence that `judge` finds failing the same way: chunks of
    calls are dropped while the failure stays, halving the chunk size down to
    one call."""
    # Nothing after the failing call matters.
    if failed.call >= 0:
        calls = calls[: failed.call + 1]
    chunk = max(1, len(calls) // 2)
    while chunk >= 1 and budget > 0:
        start = 0
        while start < len(calls) and budget > 0:
            trial = calls[:start] + calls[start + chunk:]
            budget -= 1
            outcome = judge(trial)
            if trial and outcome.signature() == failed.signature():
                calls = trial
                if outcome.call >= 0:
                    calls = calls[: outcome.call + 1]
            else:
                start += chunk
        chunk //= 2
    return calls


# The file check_consistent writes, in the sequence's scratch folder; and the check as a program does it.
CHECK_FILE = "check.lp"
CHECK = ("m.add_variable(); m.add_constraint([], [], 0.0, '<', 0.0); m.update(); "
         f"m.write({CHECK_FILE!r}); m.optimize()  # the check after a refusal")


def program(calls: list[Call], refused: list[int]) -> str:
    """The calls as a program that does what the run did: a refused call
    inside try, and the check that followed it."""
    lines = ["from math import inf, nan", "from array import array", "import numpy as np", "import velarix_gurobi",
             "m = velarix_gurobi.Model(dll_path=ENGINE)",
             "m.set_optimizer_attr('Silent', True); m.set_optimizer_attr('TimeLimit', 10.0)"]
    for position, call in enumerate(calls):
        text = call.program().replace("'<engine>'", "ENGINE")
        if position in refused:
            lines += [f"try: {text}", "except Exception as e: print(repr(e))", CHECK]
        else:
            lines.append(text)
    return "\n".join(lines)


def engine_library() -> str:
    import velarix_gurobi_highs

    return velarix_gurobi_highs.library_path()


def seeds_of(text: str) -> list[int]:
    seeds = []
    for part in text.split(","):
        low, _, high = part.partition("-")
        seeds.extend(range(int(low), int(high or low) + 1))
    return seeds


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seeds", default="0-99", help="seeds to run: 0-99, or 3,7,10-20")
    parser.add_argument("--calls", type=int, default=100, help="calls per sequence")
    parser.add_argument("--timeout", type=float, default=60.0, help="seconds a call may run before it counts as a hang")
    parser.add_argument("--no-shrink", action="store_true", help="print each failing sequence whole")
    parser.add_argument("--json", action="store_true", help="print each finding and the summary as JSON lines")
    parser.add_argument("--engine", default=None, help="the engine's library (default: the installed one)")
    options = parser.parse_args(argv)

    engine = options.engine or engine_library()
    methods = model_methods()
    # The library loaded once here, unused: every child starts with it mapped.
    velarix_gurobi.Model(dll_path=engine).close()
    scratch_root = tempfile.mkdtemp(prefix="model-fuzz-")
    totals = {"sequences": 0, "calls": 0, "refused": 0, "findings": 0, "crashes": 0, "hangs": 0,
              "methods": sorted(methods)}
    started = time.monotonic()
    try:
        for seed in seeds_of(options.seeds):
            scratch = os.path.join(scratch_root, str(seed))
            calls = sequence(seed, options.calls, scratch, methods)
            outcome = run_in_child(sequence_job(engine, calls, scratch), options.timeout)
            shutil.rmtree(scratch, ignore_errors=True)
            totals["sequences"] += 1
            totals["calls"] += outcome.calls if outcome.kind == "ok" else max(outcome.call, 0)
            totals["refused"] += len(outcome.refused)
            if outcome.kind == "ok":
                continue
            totals["findings"] += 1
            totals["crashes"] += outcome.kind == "crash"
            totals["hangs"] += outcome.kind == "hang"
            timeout = options.timeout
            minimal = calls if options.no_shrink else shrink(
                lambda trial: run_in_child(sequence_job(engine, trial, scratch), timeout), calls, outcome)
            # Once more, to learn which of its calls were refused (and so followed by a check).
            final = run_in_child(sequence_job(engine, minimal, scratch), timeout)
            shutil.rmtree(scratch, ignore_errors=True)
            finding = {"seed": seed, "kind": outcome.kind, "call": outcome.call, "detail": outcome.detail,
                       "calls": len(minimal), "program": program(minimal, final.refused)}
            if options.json:
                print(json.dumps(finding), flush=True)
            else:
                print(f"seed {seed}: {outcome.kind} at call {outcome.call}: {outcome.detail}\n{finding['program']}\n",
                      flush=True)
    finally:
        shutil.rmtree(scratch_root, ignore_errors=True)
    totals["seconds"] = round(time.monotonic() - started, 1)
    print(json.dumps({"summary": totals}) if options.json else
          f"{totals['sequences']} sequences, {totals['calls']} calls ({totals['refused']} refused), "
          f"{totals['findings']} findings "
          f"({totals['crashes']} crashes, {totals['hangs']} hangs) in {totals['seconds']} s", flush=True)
    return 1 if totals["findings"] else 0


if __name__ == "__main__":
    sys.exit(main())
