"""Property-based fuzzing of the whole Python surface against the fake solver and the HiGHS engine.

Every method of Model is read from the module itself (model_fuzzer.model_methods): a method added later is
fuzzed with no change here, on the engine with hostile hooks in its arguments and in seeded sequences, and on the
fake with failures injected into the solver's entry points.

Every call either succeeds or raises an ordinary, expected exception; a refused
call changes nothing (no identifier used, no solver call that changes the
model); a hook's own exception comes back unchanged; and nothing crashes or
raises the fatal exception outside construction.
"""

from __future__ import annotations

import functools
import gc
import inspect
import json
import math
import os
import re
import signal
import subprocess
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path
from typing import Any, Callable

import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import reliability_figures
import velarix_gurobi
from fake_solver import FakeSolver
from solver_contract import ERROR

# Deterministic (the same examples on every run) and bounded, so that CI runs
# the same few thousand calls every time, in well under two minutes.
FUZZ = settings(
    derandomize=True,
    database=None,
    deadline=None,
    max_examples=600,
    suppress_health_check=list(HealthCheck),
)

# Ordinary refusals and solver errors; UnicodeEncodeError is a ValueError.
ORDINARY = (TypeError, ValueError, OverflowError, RuntimeError)
ACCESS_CONFLICTS = ("Already borrowed", "Already mutably borrowed")
# A failed update or optimize keeps its Msg("...") form; the other solver refusals are words.
SOLVER_ERROR = re.compile(r'^((Optimization error: )?Msg\(".*"\)|the solver refused .+|'
                          r"argument '(attr|value)': (unknown parameter|wrong type for parameter) '.*)$", re.DOTALL)
# Solver calls a refused call may still make, none of which changes the model:
# set_optimizer_attr's probes of the parameter, and the reads of a hook that
# called a reader while the call it interrupted was reading too.
PROBES = {"GRBgetenv", "GRBgetintparam", "GRBgetdblparam", "GRBgetstrparam"}
READS = {"GRBgetdblattr", "GRBgetdblattrelement"}
SHARED_METHODS = {"get_var_value", "get_objective_value"}

PARAMETERS = {
    "add_variable": ("name", "vtype", "lb", "ub"),
    "add_variables": ("n", "names", "vtypes", "lbs", "ubs"),
    "add_constraint": ("vars", "coeffs", "constant", "sense", "rhs", "name"),
    "add_constraints": ("fs_vars", "fs_coeffs", "fs_consts", "senses", "rhss", "names"),
    "set_objective": ("vars", "coeffs", "constant", "sense"),
    "update": (),
    "optimize": (),
    "get_var_value": ("var_id",),
    "get_objective_value": (),
    "set_optimizer_attr": ("attr", "value"),
}
REQUIRED = {"add_variables": 1, "add_constraint": 5, "add_constraints": 5, "set_objective": 4,
            "get_var_value": 1, "set_optimizer_attr": 2}

# The entry points each method calls: any of them may be made to fail.
ENTRIES = {
    "add_variable": ("GRBaddvars",),
    "add_variables": ("GRBaddvars",),
    "add_constraint": ("GRBaddconstr",),
    "add_constraints": ("GRBaddconstr",),
    "set_objective": ("GRBsetdblattrarray", "GRBsetdblattrelement", "GRBsetdblattr", "GRBsetintattr"),
    "update": ("GRBupdatemodel",),
    "optimize": ("GRBoptimize", "GRBgetintattr"),
    "get_var_value": ("GRBgetdblattrelement",),
    "get_objective_value": ("GRBgetdblattr",),
    "set_optimizer_attr": ("GRBgetenv", "GRBgetintparam", "GRBgetdblparam", "GRBsetintparam", "GRBsetdblparam",
                           "GRBsetstrparam"),
}


def is_internal_failure(error: BaseException) -> bool:
    return type(error).__name__ == "InternalFailure"


# What hostile hooks see and leave behind --------------------------------------


class Boom(Exception):
    """Raised by a hostile hook; must reach the caller as the very same object."""


class UnprintableTypeError(TypeError):
    """A TypeError that cannot even be shown: the argument prefix cannot be added to it."""

    def __str__(self) -> str:
        raise ValueError("no text for this error")


@dataclass
class Scene:
    """The model under fuzz and what hooks did during the current call."""

    model: Any = None
    raised: list = field(default_factory=list)  # Boom and re-raised conflicts, by identity
    inner: list = field(default_factory=list)  # (inner method, shared access?, result or exception)

    def start(self) -> None:
        self.raised.clear()
        self.inner.clear()


SCENE = Scene()

# Calls a hook makes back into the model that is being called: (name, shared access?, call).
INNER_CALLS = (
    ("add_variable", False, lambda m: m.add_variable()),
    ("add_constraint", False, lambda m: m.add_constraint([], [], 0.0, "<", 0.0)),
    ("update", False, lambda m: m.update()),
    ("set_optimizer_attr", False, lambda m: m.set_optimizer_attr("Threads", 1)),
    ("get_objective_value", True, lambda m: m.get_objective_value()),
    ("get_var_value", True, lambda m: m.get_var_value(0)),
)


def reenter(which: int, propagate: bool) -> None:
    """Calls back into the model being called; records what happened."""
    if SCENE.model is None:
        return
    name, shared, call = INNER_CALLS[which % len(INNER_CALLS)]
    try:
        outcome: Any = call(SCENE.model)
    except RuntimeError as conflict:
        SCENE.inner.append((name, shared, conflict))
        if propagate:
            SCENE.raised.append(conflict)
            raise
        return
    SCENE.inner.append((name, shared, outcome))


class Hostile:
    """One object behind every conversion hook, each doing what `mode` says.

    It is a number (__index__, __float__) and a sequence (__getitem__, __len__,
    __iter__), so every converter but the text ones takes some path through it.
    """

    def __init__(self, mode: str, number: Any, items: list, which: int) -> None:
        self.mode, self.number, self.items, self.which = mode, number, items, which

    def _act(self, kind: str) -> Any:
        mode = self.mode
        if mode == "raise":
            SCENE.raised.append(Boom(kind))
            raise SCENE.raised[-1]  # no local: the frame must not hold its own exception
        if mode == "raise_type":
            raise TypeError(f"hostile {kind}")
        if mode == "raise_unprintable":
            raise UnprintableTypeError(kind)
        if mode in ("reenter", "reenter_raise"):
            reenter(self.which, propagate=mode == "reenter_raise")
        if mode == "wrong":
            return "not a number" if kind != "iter" else 42
        return None

    def __index__(self) -> int:
        wrong = self._act("index")
        return wrong if wrong is not None else int(self.number)

    def __float__(self) -> float:
        wrong = self._act("float")
        return wrong if wrong is not None else float(self.number)

    def __len__(self) -> int:
        self._act("len")
        return 10**18 if self.mode == "lie" else len(self.items)

    def __getitem__(self, index: int) -> Any:
        self._act("getitem")
        return self.items[index]

    def __iter__(self):
        wrong = self._act("iter")
        if wrong is not None:
            return wrong  # not an iterator
        return iter(self.items)

    def __repr__(self) -> str:
        return f"Hostile({self.mode!r}, {self.number!r}, {self.items!r}, {self.which})"


class LyingSequence:
    """A sequence by __getitem__ alone whose __len__ claims far more than it holds."""

    def __init__(self, items: list) -> None:
        self.items = items

    def __len__(self) -> int:
        return 10**18

    def __getitem__(self, index: int) -> Any:
        return self.items[index]

    def __repr__(self) -> str:
        return f"LyingSequence({self.items!r})"


class Shrinker:
    """An element whose conversion empties the list it sits in."""

    def __init__(self, number: float) -> None:
        self.number = number
        self.home: list = []

    def __index__(self) -> int:
        self.home.clear()
        return int(self.number)

    def __float__(self) -> float:
        self.home.clear()
        return float(self.number)

    def __repr__(self) -> str:
        return f"Shrinker({self.number!r})"


def shrinking_list(items: list, at: int, number: int) -> list:
    shrinker = Shrinker(number)
    out = list(items)
    out.insert(at % (len(out) + 1), shrinker)
    shrinker.home = out
    return out


class StrSubclass(str):
    pass


class IntSubclass(int):
    pass


class ListSubclass(list):
    def __iter__(self):
        return iter(list.__iter__(self))


# Strategies -------------------------------------------------------------------

# Never 2**31 - 1 or anything near it below: add_variables(n) with such an n
# would legitimately allocate tens of gigabytes. Every huge value here must be refused.
HUGE_INTS = (2**31, 2**32, 2**53 + 1, 2**63 - 1, 2**63, 2**64 - 1, 2**64, 10**30, -1, -(2**31) - 1, -(2**63),
             -(2**64), -(10**30))
small_ints = st.integers(-3, 12)
ints = st.one_of(small_ints, st.sampled_from(HUGE_INTS), st.booleans())
floats = st.one_of(st.floats(allow_nan=True, allow_infinity=True),
                   st.sampled_from([0.0, -0.0, 1.5, math.nan, math.inf, -math.inf, 1e308, 5e-324]))
texts = st.one_of(
    st.text(max_size=8),
    st.sampled_from(["", "a\0b", "\0", "x\0", "\ud800", "a\udfffb", "é", "\U0001f600", "<", "=", ">", "C",
                     "B", "I", "Silent", "TimeLimit", "Threads", "MIPGap", "LogFile", "NoSuchParameter"]),
    st.builds(StrSubclass, st.text(max_size=3)),
)
scalars = st.one_of(st.none(), ints, floats, texts, st.binary(max_size=4), st.builds(bytearray, st.binary(max_size=3)),
                    st.builds(complex, st.floats(-2, 2), st.floats(-2, 2)), st.builds(IntSubclass, small_ints),
                    st.just(object()), st.just(Ellipsis))
MODES = ("ok", "raise", "raise_type", "raise_unprintable", "wrong", "reenter", "reenter_raise", "lie")


def hostiles(children: st.SearchStrategy) -> st.SearchStrategy:
    return st.builds(Hostile, st.sampled_from(MODES), st.one_of(small_ints, st.sampled_from(HUGE_INTS), floats),
                     st.lists(children, max_size=4), st.integers(0, 20))


def containers(children: st.SearchStrategy) -> st.SearchStrategy:
    return st.one_of(
        st.lists(children, max_size=5),
        st.lists(children, max_size=5).map(tuple),
        st.lists(children, max_size=4).map(ListSubclass),
        st.lists(children, max_size=4).map(lambda xs: (x for x in xs)),  # a generator: not a sequence
        st.lists(children, max_size=4).map(iter),
        st.lists(children, max_size=4).map(LyingSequence),
        st.builds(range, st.integers(-3, 6), st.integers(-3, 12)),
        st.frozensets(small_ints, max_size=3).map(set),
        st.dictionaries(small_ints, small_ints, max_size=3),
        st.builds(shrinking_list, st.lists(small_ints, max_size=4), st.integers(0, 4), small_ints),
        st.builds(memoryview, st.binary(max_size=4)),
    )


anything = st.recursive(st.one_of(scalars, hostiles(scalars)),
                        lambda children: st.one_of(containers(children), hostiles(children)), max_leaves=10)


def number_lists(element: st.SearchStrategy, min_size: int = 0, max_size: int = 6) -> st.SearchStrategy:
    lists = st.lists(element, min_size=min_size, max_size=max_size)
    return st.one_of(lists, lists.map(tuple))


# Values a call can succeed with. Most fuzzed calls are well formed but for one
# argument, so that refusals happen deep in a call, after other arguments converted.
plain_texts = st.text(st.characters(blacklist_categories=("Cs",), blacklist_characters="\0"), max_size=6)
good_floats = st.one_of(st.floats(allow_nan=True, allow_infinity=True), st.integers(-5, 5))
good_ids = st.integers(0, 4)
good_senses = st.sampled_from(["<", "=", ">"])
good_vtypes = st.sampled_from(["C", "B", "I", "S", "N"])


@st.composite
def good_add_variables(draw: Callable) -> dict:
    n = draw(st.integers(0, 6))

    def at_least_n(element: st.SearchStrategy) -> st.SearchStrategy:
        return st.one_of(st.none(), number_lists(element, n, n + 2))

    return {"n": n, "names": draw(at_least_n(plain_texts)), "vtypes": draw(at_least_n(good_vtypes)),
            "lbs": draw(at_least_n(good_floats)), "ubs": draw(at_least_n(good_floats))}


@st.composite
def good_terms(draw: Callable) -> dict:
    terms = draw(st.integers(0, 4))
    return {"vars": draw(number_lists(good_ids, terms, terms)), "coeffs": draw(number_lists(good_floats, terms, terms)),
            "constant": draw(good_floats)}


@st.composite
def good_rows(draw: Callable) -> dict:
    rows = draw(st.integers(0, 4))
    fs_vars, fs_coeffs = [], []
    for _ in range(rows):
        terms = draw(st.integers(0, 3))
        fs_vars.append(draw(number_lists(good_ids, terms, terms)))
        fs_coeffs.append(draw(number_lists(good_floats, terms, terms)))
    return {"fs_vars": fs_vars, "fs_coeffs": fs_coeffs, "fs_consts": draw(number_lists(good_floats, rows, rows)),
            "senses": draw(number_lists(good_senses, rows, rows)), "rhss": draw(number_lists(good_floats, rows, rows)),
            "names": draw(st.one_of(st.none(), number_lists(plain_texts, rows, rows + 1)))}


def merged(*parts: st.SearchStrategy) -> st.SearchStrategy:
    return st.tuples(*parts).map(lambda dicts: {k: v for d in dicts for k, v in d.items()})


def fixed(**values: st.SearchStrategy) -> st.SearchStrategy:
    return st.fixed_dictionaries(values)


GOOD_CALLS = {
    "add_variable": fixed(name=st.one_of(st.none(), plain_texts), vtype=st.one_of(st.none(), good_vtypes),
                          lb=st.one_of(st.none(), good_floats), ub=st.one_of(st.none(), good_floats)),
    "add_variables": good_add_variables(),
    "add_constraint": merged(good_terms(), fixed(sense=good_senses, rhs=good_floats,
                                                 name=st.one_of(st.none(), plain_texts))),
    "add_constraints": good_rows(),
    "set_objective": merged(good_terms(), fixed(sense=st.integers(-2, 2))),
    "update": fixed(),
    "optimize": fixed(),
    "get_var_value": fixed(var_id=st.integers(0, 8)),
    "get_objective_value": fixed(),
    "set_optimizer_attr": st.one_of(
        fixed(attr=st.sampled_from(["Silent", "OutputFlag"]), value=st.one_of(st.booleans(), st.integers(0, 1))),
        fixed(attr=st.sampled_from(["TimeLimit", "MIPGap"]), value=st.one_of(good_floats, st.integers(0, 100))),
        fixed(attr=st.sampled_from(["Threads", "Seed", "threads"]), value=st.integers(-(2**31), 2**31 - 1)),
        fixed(attr=st.sampled_from(["LogFile", "ResultFile"]), value=plain_texts),
    ),
}

# Odd but ordinary values per parameter: edge cases of each argument's type.
var_ids = st.one_of(st.integers(0, 9), st.sampled_from(HUGE_INTS))
chars = st.one_of(st.sampled_from(["C", "B", "I", "<", "=", ">", "", "CC", "\0", "\ud800", "\U0001f600", "\xff"]),
                  st.text(min_size=1, max_size=1))
ODD = {
    "name": st.one_of(st.none(), texts),
    "vtype": chars,
    "lb": st.one_of(floats, ints),
    "ub": st.one_of(floats, ints),
    "n": st.one_of(st.integers(0, 6), st.sampled_from(HUGE_INTS)),
    "names": number_lists(texts, max_size=7),
    "vtypes": number_lists(chars, max_size=7),
    "lbs": number_lists(floats, max_size=7),
    "ubs": number_lists(floats, max_size=7),
    "vars": number_lists(var_ids),
    "coeffs": number_lists(floats),
    "constant": st.one_of(floats, ints),
    "sense": chars,
    "rhs": st.one_of(floats, ints),
    "fs_vars": st.lists(number_lists(var_ids, max_size=3), max_size=4),
    "fs_coeffs": st.lists(number_lists(floats, max_size=3), max_size=4),
    "fs_consts": number_lists(floats, max_size=4),
    "senses": number_lists(chars, max_size=4),
    "rhss": number_lists(floats, max_size=4),
    "var_id": var_ids,
    "attr": st.sampled_from(["Silent", "TimeLimit", "Threads", "OutputFlag", "Seed", "MIPGap", "FeasibilityTol",
                             "LogFile", "ResultFile", "NoSuchParameter", "threads", "Thr\0eads", "\ud800", ""]),
    "value": st.one_of(st.booleans(), ints, floats, texts, st.none(), st.builds(IntSubclass, small_ints)),
}
OBJECTIVE_SENSES = st.one_of(st.integers(-2, 2), st.sampled_from([True, False, 2**40, -(2**40), 1.0, None, "1"]))


def odd(method: str, parameter: str) -> st.SearchStrategy:
    if (method, parameter) == ("set_objective", "sense"):
        return st.one_of(OBJECTIVE_SENSES, anything)
    return st.one_of(ODD[parameter], anything)


@st.composite
def calls(draw: Callable) -> tuple[str, tuple, dict, tuple | None]:
    """A method, its positional and keyword arguments (sometimes malformed), and
    maybe a failure of one of its solver calls: (entry point, code, calls that work first)."""
    method = draw(st.sampled_from(sorted(PARAMETERS)))
    parameters = PARAMETERS[method]
    values = dict(draw(GOOD_CALLS[method]))
    shape = draw(st.sampled_from(["good", "one odd", "one odd", "all odd"]))
    if shape == "one odd" and parameters:
        spoiled = draw(st.sampled_from(parameters))
        values[spoiled] = draw(odd(method, spoiled))
    elif shape == "all odd":
        values = {p: draw(odd(method, p)) for p in parameters}
    required = REQUIRED.get(method, 0)
    # Optional parameters are left out at random; rarely, so is a required one.
    given_names = [p for i, p in enumerate(parameters) if i < required or draw(st.booleans())]
    if given_names and draw(st.integers(0, 15)) == 0:
        given_names.remove(draw(st.sampled_from(given_names)))
    # A leading run of the given parameters goes by position, the rest by keyword.
    positional = 0
    wanted = draw(st.integers(0, len(parameters)))
    while positional < wanted and parameters[positional] in given_names:
        positional += 1
    args = [values[p] for p in parameters[:positional]]
    kwargs = {p: values[p] for p in given_names if p not in parameters[:positional]}
    malformation = draw(st.integers(0, 30))
    if malformation == 0:
        args.append(draw(anything))  # one too many
    elif malformation == 1:
        kwargs["bogus"] = 1
    elif malformation == 2 and args:
        kwargs[parameters[0]] = args[0]  # the same parameter twice
    failure = draw(st.one_of(st.none(), st.tuples(st.sampled_from(ENTRIES[method]),
                                                  st.sampled_from([1, -1, ERROR.INDEX_OUT_OF_RANGE, 2**31 - 1]),
                                                  st.integers(0, 3))))
    return method, tuple(args), kwargs, failure


# The property -----------------------------------------------------------------


@dataclass
class Shadow:
    """What the model must hand out next, kept apart from the model itself."""

    variables: int = 0
    rows: int = 0


def check_inner_calls(outer: str) -> None:
    """A hook's call back into the model: refused unless both only read."""
    outer_shared = outer in SHARED_METHODS
    for name, inner_shared, outcome in SCENE.inner:
        if outer_shared and inner_shared:
            assert not isinstance(outcome, BaseException), (name, outcome)
        else:
            assert isinstance(outcome, RuntimeError), (outer, name, outcome)
            expected = "Already mutably borrowed" if inner_shared else "Already borrowed"
            assert str(outcome) == expected, (outer, name, outcome)


def call_method(model: Any, method: str, args: tuple, kwargs: dict) -> tuple[Any, BaseException | None]:
    """The call's result, or what it raised (the fatal exception derives from
    BaseException); either way the hooks' own calls are checked first."""
    SCENE.start()
    try:
        result = getattr(model, method)(*args, **kwargs)
    except BaseException as error:
        if isinstance(error, (KeyboardInterrupt, SystemExit)):
            raise
        check_inner_calls(method)
        # Its traceback would keep this frame, and so the model, alive.
        return None, error.with_traceback(None)
    check_inner_calls(method)
    return result, None


def check_call(method: str, args: tuple, kwargs: dict, failure: tuple | None, model: Any, fake: FakeSolver,
               shadow: Shadow) -> None:
    fake.clear_log()
    if failure is not None:
        fake.set_result(*failure)
    try:
        result, error = call_method(model, method, args, kwargs)
    finally:
        if failure is not None:
            fake.set_result(failure[0], 0)
    if error is not None:
        check_refusal(method, args, kwargs, error, fake.calls(), shadow, failing=failure is not None)
    else:
        check_success(method, result, fake.calls(), shadow)


def check_refusal(method: str, args: tuple, kwargs: dict, error: BaseException, log: list, shadow: Shadow,
                  failing: bool) -> None:
    assert not is_internal_failure(error), f"{method}{args}{kwargs}: fatal {error}"
    if any(error is raised for raised in SCENE.raised):
        solver_error = False  # a hook's own exception, unchanged
    else:
        assert isinstance(error, ORDINARY), f"{method}{args}{kwargs}: {type(error).__name__}: {error}"
        message = str(error)
        assert message not in ACCESS_CONFLICTS, f"{method} conflicted with no hook re-entering: {error!r}"
        solver_error = type(error) is RuntimeError
        if solver_error:
            assert SOLVER_ERROR.match(message), message
            # Without an injected failure the fake refuses only unknown parameters.
            assert failing or method == "set_optimizer_attr", (method, args, kwargs, message)
    if solver_error:
        # What the solver took before the failing call stays, and is counted.
        shadow.rows += sum(1 for c in log if c["fn"] == "GRBaddconstr" and c["result"] == 0)
        assert not any(c["fn"] == "GRBaddvars" and c["result"] == 0 for c in log)
    else:
        # A refused call leaves no trace in the solver.
        allowed = set(PROBES) if method == "set_optimizer_attr" else set()
        if any(not isinstance(outcome, BaseException) for _, _, outcome in SCENE.inner):
            allowed |= READS
        unexpected = [c["fn"] for c in log if c["fn"] not in allowed]
        assert not unexpected, f"refused {method}{args}{kwargs} ({error!r}) still called {unexpected}"


# The methods that hand out identifiers: the shadow's counter each moves, and
# whether it returns a list of them.
COUNTED = {
    "add_variable": ("variables", False),
    "add_variables": ("variables", True),
    "add_constraint": ("rows", False),
    "add_constraints": ("rows", True),
}


def account_for(method: str, result: Any, shadow: Shadow) -> None:
    """Checks a successful call's result against the shadow, and moves the shadow on."""
    if method in COUNTED:
        counter, batch = COUNTED[method]
        first = getattr(shadow, counter)
        assert result == (list(range(first, first + len(result))) if batch else first)
        setattr(shadow, counter, first + (len(result) if batch else 1))
    elif method == "optimize":
        assert result in (0, 1, 2, 3, 4)
    elif method in SHARED_METHODS:
        assert result is None or type(result) is float
    else:
        assert result is None


def check_success(method: str, result: Any, log: list, shadow: Shadow) -> None:
    fns = [c["fn"] for c in log]
    if method == "add_variable":
        assert fns.count("GRBaddvars") == 1
    elif method == "add_variables":
        assert [c["numvars"] for c in log if c["fn"] == "GRBaddvars"] == [len(result)]
    elif method in ("add_constraint", "add_constraints"):
        assert fns.count("GRBaddconstr") == (1 if method == "add_constraint" else len(result))
    account_for(method, result, shadow)
    # Every column the solver was handed is one of the model's.
    for call in log:
        if call["fn"] == "GRBaddconstr":
            assert all(0 <= column < shadow.variables for column in call["cind"] or []), call


@pytest.fixture(scope="module")
def fuzz_fake(fake_path: str) -> FakeSolver:
    solver = FakeSolver(fake_path)
    yield solver
    solver.reset()


def run_fuzzed_calls(model: Any, data: st.DataObject, check: Callable) -> None:
    """Makes up to 12 drawn calls on `model`, each judged by `check(method, args,
    kwargs, failure, shadow)`; then the next identifiers must be what the shadow expects."""
    shadow = Shadow()
    if data.draw(st.booleans(), label="start with variables"):
        assert model.add_variables(5) == [0, 1, 2, 3, 4]
        shadow.variables = 5

    SCENE.model = model
    try:
        for method, args, kwargs, failure in data.draw(st.lists(calls(), min_size=1, max_size=12), label="calls"):
            check(method, args, kwargs, failure, shadow)
            reliability_figures.add("calls fuzzed", 1)
    finally:
        SCENE.model = None
        SCENE.start()  # what hooks caught holds frames that hold the model

    # Probing hands out the next identifiers, which must be what the shadow expects.
    assert model.add_variable() == shadow.variables
    assert model.add_constraint([], [], 0.0, "<", 0.0) == shadow.rows


@FUZZ
@given(data=st.data())
def test_every_method_refuses_cleanly_or_succeeds(fuzz_fake: FakeSolver, fake_path: str, data: st.DataObject) -> None:
    fake = fuzz_fake
    fake.reset()
    fake.set_int_attr("Status", data.draw(st.sampled_from([2, 3, 5, 9, 13])))
    fake.set_dbl_attr("ObjVal", 1.5)
    fake.set_dbl_attr_element("X", 0, 2.5)
    # A model of an earlier example may still sit in a cycle (a hostile argument's traceback holds it) until the
    # collector runs; collected here, any model still alive after the count is a leaked reference.
    gc.collect()
    live_before = fake.live_models()
    model = velarix_gurobi.Model(dll_path=fake_path)
    run_fuzzed_calls(model, data, lambda method, args, kwargs, failure, shadow:
                     check_call(method, args, kwargs, failure, model, fake, shadow))
    del model
    gc.collect()
    assert fake.live_models() == live_before and fake.live_envs() == 0 and fake.bad_handles() == 0


# Construction -----------------------------------------------------------------


@st.composite
def construction_arguments(draw: Callable, fake_path: str, missing: str) -> tuple[tuple, dict, bool]:
    """Model()'s arguments and whether a fatal construction failure is allowed."""
    name = draw(st.one_of(ODD["name"], ODD["name"], anything), label="name")
    # Paths stay among known files: a random text would make the loader open whatever it names.
    dll_path = draw(st.one_of(
        st.just(fake_path), st.just(fake_path), st.just(fake_path + "\0"), st.just(missing),
        st.just(fake_path + "\0x"), st.just(fake_path + "\ud800"), st.builds(StrSubclass, st.just(fake_path)),
        # None would search the machine for a solver library: not this test's business.
        anything.filter(lambda v: v is not None and not isinstance(v, str)),
    ), label="dll_path")
    positional = draw(st.integers(0, 2))
    values = [name, dll_path]
    args, kwargs = tuple(values[:positional]), dict(zip(("name", "dll_path")[positional:], values[positional:]))
    if draw(st.integers(0, 20)) == 0:
        kwargs["bogus"] = None
    may_fail = (isinstance(name, str) and "\0" in name) or (isinstance(dll_path, str) and dll_path.rstrip("\0") != fake_path)
    return args, kwargs, may_fail


@settings(FUZZ, max_examples=200)
@given(data=st.data())
def test_construction_refuses_cleanly_or_builds(fuzz_fake: FakeSolver, fake_path: str, tmp_path_factory,
                                                data: st.DataObject) -> None:
    fake = fuzz_fake
    fake.reset()
    missing = str(tmp_path_factory.getbasetemp() / "no-such-library.so")
    args, kwargs, may_fail = data.draw(construction_arguments(fake_path, missing))
    live_before = fake.live_models()
    SCENE.start()
    try:
        model = velarix_gurobi.Model(*args, **kwargs)
    except BaseException as error:
        if isinstance(error, (KeyboardInterrupt, SystemExit)):
            raise
        if is_internal_failure(error):
            assert may_fail, f"Model({args}, {kwargs}): fatal {error}"
            assert str(error).startswith("construction step returned an error where a result was expected: ")
        elif not any(error is raised for raised in SCENE.raised):
            assert isinstance(error, (TypeError, ValueError)), f"Model({args}, {kwargs}): {error!r}"
        assert fake.models_created() == 0
    else:
        assert type(model) is velarix_gurobi.Model
        assert fake.live_models() == live_before + 1
        del model
    assert fake.live_models() == live_before and fake.live_envs() == 0 and fake.bad_handles() == 0
    assert fake.envs_created() == fake.envs_freed()
    reliability_figures.add("calls fuzzed", 1)
    reliability_figures.add("constructions", 1)


# The same calls on the HiGHS engine -------------------------------------------
# No failures can be injected there, and no log shows what reached the solver:
# what is checked is that nothing crashes or turns fatal, that every refusal is
# ordinary, and that identifiers stay consistent with what succeeded.


def check_engine_call(method: str, args: tuple, kwargs: dict, model: Any, shadow: Shadow) -> None:
    result, error = call_method(model, method, args, kwargs)
    if error is not None:
        assert not is_internal_failure(error), f"{method}{args}{kwargs}: fatal {error}"
        if any(error is raised for raised in SCENE.raised):
            return
        assert isinstance(error, ORDINARY), f"{method}{args}{kwargs}: {type(error).__name__}: {error}"
        assert str(error) not in ACCESS_CONFLICTS, f"{method} conflicted with no hook re-entering: {error!r}"
        if type(error) is RuntimeError:
            assert SOLVER_ERROR.match(str(error)), str(error)
            if method == "add_constraints":
                # The rows before the refused one stay: learn how many from the next index.
                shadow.rows = model.add_constraint([], [], 0.0, "<", 0.0) + 1
        return
    account_for(method, result, shadow)


@settings(FUZZ, max_examples=150)
@given(data=st.data())
def test_every_method_refuses_cleanly_or_succeeds_on_the_engine(engine_path: str, tmp_path: Path, monkeypatch,
                                                                data: st.DataObject) -> None:
    # Parameters such as LogFile take fuzzed file names: let them land in a scratch folder.
    # (The fixtures serve every example of the run; the folder is shared by them all.)
    monkeypatch.chdir(tmp_path)
    model = velarix_gurobi.Model(dll_path=engine_path)
    model.set_optimizer_attr("Silent", True)
    run_fuzzed_calls(model, data, lambda method, args, kwargs, _, shadow:
                     check_engine_call(method, args, kwargs, model, shadow))


# Every method of the module, with hostile hooks, on the engine ----------------------
# The methods and the kinds of their values are read from the module (model_fuzzer.model_methods), so a method
# added later is called here with no change to this file. Now and then one argument, or one element of a list
# argument, is a hostile object: a hook that raises, lies about its length or calls back into the model. After
# every refused call the model must be as it was, still write itself to a file and still solve
# (model_fuzzer.check_consistent); a hook's own exception must come back unchanged.


@functools.cache
def module_methods() -> dict:
    return fuzzer().model_methods()


def reads_only(method: str) -> bool:
    """Reads (get_*, and __enter__, which hands back the model) share the model; every other method holds it alone."""
    return method.startswith("get_") or method == "__enter__"


@st.composite
def hostile_in(draw: Callable, value: Any) -> Any:
    """`value` with a hostile object in its place, or in the place of one of its elements."""
    mode, which = draw(st.sampled_from(MODES)), draw(st.integers(0, 20))
    if isinstance(value, list) and value:
        at = draw(st.integers(0, len(value) - 1))
        element = value[at]
        number = element if isinstance(element, (int, float)) else 0
        return [*value[:at], Hostile(mode, number, list(element) if isinstance(element, list) else [], which),
                *value[at + 1:]]
    number = value if isinstance(value, (int, float)) else 0
    items = list(value) if isinstance(value, (list, tuple)) else []
    return Hostile(mode, number, items, which)


@st.composite
def module_calls(draw: Callable, scratch: str) -> Any:
    module = fuzzer()
    methods = module_methods()
    method = draw(st.sampled_from(sorted(methods)))
    call = module.draw_call(module.Draw(draw(st.randoms(use_true_random=False))), method, methods[method], scratch)
    # Model.read makes another model: a hook calling back into this one would not meet a call in progress.
    engine = [name for name, value in call.kwargs.items() if isinstance(value, str) and value == "<engine>"]
    places = [] if method == "read" else [*range(len(call.args)), *(k for k in call.kwargs if k not in engine)]
    if places and draw(st.integers(0, 2)) == 0:
        place = draw(st.sampled_from(places))
        value = call.args[place] if isinstance(place, int) else call.kwargs[place]
        # Mostly the drawn value with a hook in it; now and then any odd value (generators, lying sequences, ...).
        value = draw(st.one_of(hostile_in(value), hostile_in(value), anything))
        if isinstance(place, int):
            call.args = (*call.args[:place], value, *call.args[place + 1:])
        else:
            call.kwargs = {**call.kwargs, place: value}
    return call


def test_reads_are_the_methods_named_get() -> None:
    # The rule check_module_call's judgement of calls back into the model rests on: a read called back into a
    # read succeeds; anything called back into a method that changes the model is refused.
    assert {name for name in module_methods() if reads_only(name)} == \
        {name for name in dir(velarix_gurobi.Model) if name.startswith("get_")} | {"__enter__"}


def check_module_call(module: Any, call: Any, model: Any, shadow: Any, position: int, engine: str,
                      scratch: str) -> None:
    kwargs = {k: (engine if isinstance(v, str) and v == "<engine>" else v) for k, v in call.kwargs.items()}
    target = velarix_gurobi.Model if call.method == "read" else model
    SCENE.start()
    try:
        result = getattr(target, call.method)(*call.args, **kwargs)
    except BaseException as error:
        if isinstance(error, (KeyboardInterrupt, SystemExit)):
            raise
        error = error.with_traceback(None)  # its traceback would keep this frame, and so the model, alive
        check_module_inner_calls(call.method)
        if any(error is raised for raised in SCENE.raised):
            if not shadow.closed:
                module.check_consistent(model, shadow, position, scratch)
            return
        assert str(error) not in ACCESS_CONFLICTS, f"{call.program()} conflicted with no hook re-entering: {error!r}"
        module.refused(call, error, model, shadow, position, scratch)
        return
    check_module_inner_calls(call.method)
    assert not shadow.closed or call.method in ("close", "__exit__", "read"), f"{call.program()} on a closed model"
    module.account(call, result, model, shadow, position)


def check_module_inner_calls(outer: str) -> None:
    for name, inner_shared, outcome in SCENE.inner:
        if reads_only(outer) and inner_shared:
            assert not isinstance(outcome, BaseException), (outer, name, outcome)
        else:
            expected = "Already mutably borrowed" if inner_shared else "Already borrowed"
            assert isinstance(outcome, RuntimeError) and str(outcome) == expected, (outer, name, outcome)


@settings(FUZZ, max_examples=200)
@given(data=st.data())
def test_every_method_of_the_module_takes_hostile_arguments_on_the_engine(engine_path: str, tmp_path: Path,
                                                                           monkeypatch, data: st.DataObject) -> None:
    module = fuzzer()
    monkeypatch.chdir(tmp_path)  # files the calls name land in a scratch folder, shared by every example
    scratch = str(tmp_path)
    model = velarix_gurobi.Model(dll_path=engine_path)
    model.set_optimizer_attr("Silent", True)
    model.set_optimizer_attr("TimeLimit", 1.0)
    shadow = module.Shadow()
    calls = data.draw(st.lists(module_calls(scratch), min_size=1, max_size=10), label="calls")
    SCENE.model = model
    try:
        for position, call in enumerate(calls):
            try:
                check_module_call(module, call, model, shadow, position, engine_path, scratch)
            except module.Finding as finding:
                pytest.fail(f"{finding.kind} at call {position}: {finding.detail}\n"
                            + "\n".join(c.program() for c in calls[:position + 1]))
            reliability_figures.add("calls fuzzed", 1)
    finally:
        SCENE.model = None
        SCENE.start()
        model.close()


# Every method of the module on the fake, with failures injected: a call refused for its arguments (or by a
# hook) leaves no trace in the solver; a call the solver refuses leaves no more than the documented rows.

# Calls that change the model or its parameters; a call refused for its arguments makes none of them.
CHANGES = re.compile(r"^GRB(add|set|del|chg|update|optimize|computeIIS|reset|converttofixed|read|terminate)")


@settings(FUZZ, max_examples=120)
@given(data=st.data())
def test_every_method_of_the_module_refuses_without_a_trace_on_the_fake(fuzz_fake: FakeSolver, fake_path: str,
                                                                         tmp_path: Path, monkeypatch,
                                                                         data: st.DataObject) -> None:
    module, fake = fuzzer(), fuzz_fake
    monkeypatch.chdir(tmp_path)
    fake.reset()
    fake.set_int_attr("Status", 2)
    gc.collect()  # models of earlier examples held in cycles, collected before counting live ones
    live_before = fake.live_models()
    model = velarix_gurobi.Model(dll_path=fake_path)
    shadow = module.Shadow()
    # Model.read makes a model of its own, on its own environment: not this model's business.
    calls = data.draw(st.lists(module_calls(str(tmp_path)).filter(lambda c: c.method != "read"), min_size=1,
                               max_size=8), label="calls")
    entries = [entry.name for entry in fake.entry_points]
    SCENE.model = model
    try:
        for position, call in enumerate(calls):
            failure = data.draw(st.one_of(st.none(), st.tuples(st.sampled_from(entries),
                                                               st.sampled_from([1, 10003, 10006, 20003]),
                                                               st.integers(0, 2))), label=f"failure {position}")
            fake.clear_log()
            if failure is not None:
                fake.set_result(*failure)
            try:
                result, error = call_method(model, call.method, call.args, call.kwargs)
            finally:
                if failure is not None:
                    fake.set_result(failure[0], 0)
            log = fake.calls()
            if error is None:
                assert not shadow.closed or call.method in ("close", "__exit__"), f"{call.program()} on a closed model"
                module.account(call, result, model, shadow, position)
                result = None  # __enter__ returns the model itself
                continue
            assert not is_internal_failure(error), f"{call.program()}: fatal {error}"
            hooks = any(error is raised for raised in SCENE.raised)
            assert hooks or isinstance(error, module.ORDINARY), f"{call.program()}: {type(error).__name__}: {error}"
            if hooks or type(error) is not RuntimeError:
                changed = [c["fn"] for c in log if CHANGES.match(c["fn"])]
                assert not changed, f"refused {call.program()} ({error!r}) still called {changed}"
            elif call.method == "add_constraints":
                # The rows the solver took before the one it refused stay, with their indices.
                shadow.next_constraint += sum(1 for c in log if c["fn"] == "GRBaddconstr" and c["result"] == 0)
            reliability_figures.add("calls fuzzed", 1)
        if not shadow.closed:
            assert model.add_variable() == shadow.next_variable
            assert model.add_constraint([], [], 0.0, "<", 0.0) == shadow.next_constraint
    finally:
        SCENE.model = None
        SCENE.start()
    del model
    gc.collect()
    assert fake.live_models() == live_before and fake.live_envs() == 0 and fake.bad_handles() == 0


# Sequences on the engine, each in a process of its own (model_fuzzer.py) --------
# The hypothesis tests above call the first methods in this process, with
# hostile hooks; the fuzzer calls every method in sequences whose crashes and
# hangs it catches. CI runs this short seeded slice; docs/reference.md gives
# the long run.

FUZZER = Path(__file__).with_name("model_fuzzer.py")


def test_seeded_sequences_on_the_engine_end_without_a_finding(engine_path: str) -> None:
    result = subprocess.run(
        [sys.executable, str(FUZZER), "--seeds", "0-24", "--calls", "60", "--json", "--engine", engine_path],
        capture_output=True, text=True, timeout=900)
    lines = [json.loads(line) for line in result.stdout.splitlines()]
    assert lines and "summary" in lines[-1], (result.stdout, result.stderr[-3000:])
    findings, summary = lines[:-1], lines[-1]["summary"]
    assert findings == [], "\n\n".join(f"seed {f['seed']}: {f['kind']}: {f['detail']}\n{f['program']}"
                                       for f in findings)
    assert result.returncode == 0, result.stderr[-3000:]
    public = {name for name in dir(velarix_gurobi.Model) if not name.startswith("_")}
    assert public <= set(summary["methods"])
    assert summary["sequences"] == 25 and summary["calls"] == 25 * 60
    reliability_figures.add("calls fuzzed", summary["calls"])


def fuzzer():
    sys.path.insert(0, str(FUZZER.parent))
    try:
        import model_fuzzer
    finally:
        sys.path.remove(str(FUZZER.parent))
    return model_fuzzer


def test_the_fuzzer_reads_every_method_and_its_parameters_from_the_module() -> None:
    methods = fuzzer().model_methods()
    for name in dir(velarix_gurobi.Model):
        member = getattr(velarix_gurobi.Model, name)
        if name.startswith("_") or not callable(member):
            continue
        parameters = [p for p in inspect.signature(member).parameters if p not in ("self", "cls", "type")]
        assert [p.name for p in methods[name]] == parameters, name
    kinds = {(method, p.name): p.kind for method, ps in methods.items() for p in ps}
    assert kinds[("add_constraints", "fs_vars")] == "rows of ids"
    assert kinds[("set_coefficients", "constr_ids")] == "constraint ids"
    assert kinds[("set_objective", "sense")] == "int32"
    assert kinds[("read", "dll_path")] == "engine"
    assert kinds[("set_matrix_objective", "maximize")] == "flag"
    # A parameter of no known kind would be fuzzed with junk alone: give it a type in the stub (or a kind here).
    assert [key for key, kind in kinds.items() if kind == "anything"] == []


class StubModel:
    """Just what check_consistent calls, with one of them broken."""

    def __init__(self, fault: str) -> None:
        self.fault, self.variables, self.rows = fault, 0, 0

    def add_variable(self) -> int:
        self.variables += 1
        return self.variables - 1

    def add_constraint(self, *_: Any) -> int:
        self.rows += 1
        return self.rows - 1

    def update(self) -> None:
        if self.fault == "update":
            raise RuntimeError('Msg("Failed to update model: 10003")')

    def get_attr(self, name: str) -> int:
        return {"NumVars": self.variables, "NumConstrs": self.rows}[name] + (self.fault == "count")

    def write(self, path: str) -> None:
        if self.fault == "write":
            raise RuntimeError("the solver refused to write")

    def optimize(self) -> int:
        if self.fault == "optimize":
            raise RuntimeError('Optimization error: Msg("Gurobi optimization failed: 10001")')
        return 2


@pytest.mark.parametrize("fault, kind", [("update", "update refused"), ("count", "inconsistent"),
                                         ("write", "write refused"), ("optimize", "solve refused"), ("", None)])
def test_the_check_after_a_refusal_counts_writes_and_solves(fault: str, kind: str | None, tmp_path: Path) -> None:
    module = fuzzer()
    shadow = module.Shadow()
    if kind is None:
        module.check_consistent(StubModel(fault), shadow, 0, str(tmp_path))
        assert (shadow.next_variable, shadow.next_constraint) == (1, 1)
        return
    with pytest.raises(module.Finding) as found:
        module.check_consistent(StubModel(fault), shadow, 3, str(tmp_path))
    assert (found.value.kind, found.value.call) == (kind, 3)


@pytest.mark.parametrize("job, kind, detail", [
    # Signals no sanitizer intercepts: the judgement is the same for every signal.
    (lambda: os.kill(os.getpid(), signal.SIGKILL), "crash", "SIGKILL"),
    (lambda: os.kill(os.getpid(), signal.SIGUSR1), "crash", "SIGUSR1"),
    (lambda: time.sleep(30), "hang", "call -1 did not return within 1 s"),
    (lambda: os._exit(7), "crash", "exit status 7 without a report"),
    (lambda: 12, "ok", ""),
])
def test_the_fuzzer_counts_how_a_sequence_ends(job, kind, detail) -> None:
    outcome = fuzzer().run_in_child(job, timeout=1.0)
    assert (outcome.kind, outcome.detail) == (kind, detail)


def test_the_fuzzer_shrinks_a_failure_to_the_calls_it_needs() -> None:
    module = fuzzer()
    calls = [module.Call(f"call{k}", (), {}) for k in range(40)]
    failing = module.Outcome("crash", detail="SIGSEGV")

    def judge(trial):  # fails when calls 7 and 23 both run, in that order
        names = [c.method for c in trial]
        if "call7" in names and "call23" in names:
            return module.Outcome("crash", call=names.index("call23"), detail="SIGSEGV")
        return module.Outcome("ok")

    assert [c.method for c in module.shrink(judge, calls, failing)] == ["call7", "call23"]
