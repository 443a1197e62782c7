"""Parameters: Gurobi's names, kinds, defaults, ranges and codes; output control."""

import ctypes as C
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest
from engine_driver import INF, Env, Model, ok
from solver_contract import ERROR

DEFAULTS = [
    ("TimeLimit", "dbl", INF), ("MIPGap", "dbl", 1e-4), ("MIPGapAbs", "dbl", 1e-10), ("Threads", "int", 0),
    ("Seed", "int", 0), ("Presolve", "int", -1), ("Method", "int", -1), ("DualReductions", "int", 1),
    ("FeasibilityTol", "dbl", 1e-6), ("OptimalityTol", "dbl", 1e-6), ("IntFeasTol", "dbl", 1e-5),
    ("NodeLimit", "dbl", INF), ("SolutionLimit", "int", 2000000000), ("IterationLimit", "dbl", INF),
    ("OutputFlag", "int", 1), ("LogToConsole", "int", 1), ("LogFile", "str", ""),
]


@pytest.mark.parametrize(("name", "kind", "default"), DEFAULTS)
def test_defaults_and_kind(env: Env, name: str, kind: str, default: object) -> None:
    getter = {"int": env.get_int, "dbl": env.get_dbl, "str": env.get_str}[kind]
    assert getter(name) == default
    assert getter(name.upper()) == default  # names match without regard to case
    # Every other kind of call on the name is an unknown parameter (10007).
    lib, h = env.lib, env.handle
    calls = {
        "int": lambda: lib.GRBgetintparam(h, name.encode(), C.byref(C.c_int())),
        "dbl": lambda: lib.GRBgetdblparam(h, name.encode(), C.byref(C.c_double())),
        "str": lambda: lib.GRBgetstrparam(h, name.encode(), C.create_string_buffer(512)),
    }
    for other, call in calls.items():
        assert call() == (0 if other == kind else ERROR.UNKNOWN_PARAMETER)


@pytest.mark.parametrize(
    ("name", "value", "code", "stored"),
    [
        ("TimeLimit", 10.0, 0, 10.0),
        ("timelimit", -1.0, ERROR.VALUE_OUT_OF_RANGE, INF),
        ("MIPGap", float("nan"), 0, INF),  # NaN reads as infinity, then the range check
        ("MIPGap", -INF, ERROR.VALUE_OUT_OF_RANGE, 1e-4),
        ("FeasibilityTol", float("nan"), ERROR.VALUE_OUT_OF_RANGE, 1e-6),
        ("FeasibilityTol", 1e-12, ERROR.VALUE_OUT_OF_RANGE, 1e-6),
        ("FeasibilityTol", 1.0, ERROR.VALUE_OUT_OF_RANGE, 1e-6),
        ("NodeLimit", 1e100, 0, INF),
        ("Threads", -5, ERROR.VALUE_OUT_OF_RANGE, 0),
        ("Threads", 2000, ERROR.VALUE_OUT_OF_RANGE, 0),
        ("Method", 99, ERROR.VALUE_OUT_OF_RANGE, -1),
        ("Presolve", 3, ERROR.VALUE_OUT_OF_RANGE, -1),
        ("OutputFlag", 2, ERROR.VALUE_OUT_OF_RANGE, 1),
        ("SolutionLimit", 0, ERROR.VALUE_OUT_OF_RANGE, 2000000000),
        ("SolutionLimit", 2**31 - 1, 0, 2000000000),  # clamped to the maximum
        ("Seed", -1, ERROR.VALUE_OUT_OF_RANGE, 0),
        ("Threads", 2.0, ERROR.UNKNOWN_PARAMETER, 0),  # a double for an integer parameter
        ("MIPGap", 1, ERROR.UNKNOWN_PARAMETER, 1e-4),  # an integer for a double parameter
        ("TimeLimit ", 1.0, ERROR.UNKNOWN_PARAMETER, INF),  # a trailing blank makes another name
        ("NoSuchParam", 1, ERROR.UNKNOWN_PARAMETER, None),
    ],
)
def test_set_codes_and_stored_values(env: Env, name: str, value: object, code: int, stored: object) -> None:
    assert env.set(name, value) == code
    if stored is not None:
        key = name.strip()
        assert (env.get_dbl(key) if isinstance(stored, float) else env.get_int(key)) == stored


@pytest.mark.parametrize(
    ("name", "text", "code", "stored"),
    [("Threads", "2", 0, 2), ("MIPGap", "0.5", 0, 0.5), ("Method", "x", ERROR.INVALID_ARGUMENT, -1),
     ("Method", "9", ERROR.VALUE_OUT_OF_RANGE, -1),
     ("Nope", "1", ERROR.UNKNOWN_PARAMETER, None), ("AggFill", "5", 0, 5), ("BarConvTol", "1e-6", 0, 1e-6),
     ("Cutoff", "12.5", 0, 12.5),
     ("PoolSolutions", "0", ERROR.VALUE_OUT_OF_RANGE, 10)],
)
def test_setparam_parses_text(env: Env, name: str, text: str, code: int, stored: object) -> None:
    assert env.lib.GRBsetparam(env.handle, name.encode(), text.encode()) == code
    if stored is not None:
        assert (env.get_dbl(name) if isinstance(stored, float) else env.get_int(name)) == stored


def test_log_file_must_be_writable(env: Env, tmp_path: Path) -> None:
    assert env.set("LogFile", str(tmp_path / "no-such-dir" / "x.log")) == ERROR.FILE_WRITE
    assert env.set("LogFile", str(tmp_path / "run.log")) == 0
    assert env.get_str("LogFile") == str(tmp_path / "run.log")


def test_model_takes_a_copy_of_the_parameters(env: Env) -> None:
    ok(env.set("TimeLimit", 5.0))
    model = Model(env.lib, env)
    try:
        assert model.env.handle.value != env.handle.value
        assert model.env.get_dbl("TimeLimit") == 5.0
        ok(env.set("TimeLimit", 7.0))
        ok(model.env.set("MIPGap", 0.5))
        assert model.env.get_dbl("TimeLimit") == 5.0
        assert env.get_dbl("MIPGap") == 1e-4
    finally:
        model.free()


SOLVE_SCRIPT = textwrap.dedent(
    """
    import ctypes as C, sys
    sys.path.insert(0, {here!r})
    from engine_driver import Env, Model, load, ok
    lib = load()
    h = C.c_void_p(); ok(lib.GRBloadenv(C.byref(h), None))
    m = Model(lib, Env(lib, h))
    for name, value in {params!r}:
        ok(m.env.set(name, value))
    ok(m.add_vars(2, vtype="CI", ub=[4, 4]))
    m.set_objective([1, 2], sense=-1)
    ok(m.add_constr([0, 1], [1, 1], "<", 5))
    assert m.optimize() == 2
    """
)


def run_solve(params: list[tuple[str, object]]) -> str:
    """The file-descriptor output of a process that solves with these parameters."""
    script = SOLVE_SCRIPT.format(here=str(Path(__file__).parent), params=params)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    return done.stdout + done.stderr


def test_output_follows_output_flag_and_log_to_console(tmp_path: Path) -> None:
    # The driver's models start with OutputFlag 0; turning it back on shows HiGHS's log.
    assert run_solve([]) == ""
    assert "HiGHS" in run_solve([("OutputFlag", 1)])
    log = tmp_path / "engine.log"
    assert run_solve([("OutputFlag", 1), ("LogToConsole", 0), ("LogFile", str(log))]) == ""
    assert "MIP has 1 row" in log.read_text()


@pytest.mark.parametrize(
    "setting",
    [("Method", m) for m in range(-1, 8)]
    + [("Presolve", p) for p in range(-1, 3)]
    + [("Crossover", 0), ("ScaleFlag", 0), ("Seed", 7), ("FeasibilityTol", 1e-9), ("OptimalityTol", 1e-2)],
)
def test_every_setting_still_solves(engine_model: Model, setting: tuple[str, object]) -> None:
    ok(engine_model.env.set(*setting))
    ok(engine_model.add_vars(3, ub=[4, 4, 4]))
    engine_model.set_objective([1, 2, 3], sense=-1)
    ok(engine_model.add_constr([0, 1, 2], [1, 1, 1], "<", 6))
    ok(engine_model.add_constr([0, 2], [1, -1], ">", -1))
    assert engine_model.optimize() == 2
    assert engine_model.dbl_attr("ObjVal") == pytest.approx(13.0, rel=1e-6)


def test_before_start_parameters_refuse_changes_once_started(lib: C.CDLL) -> None:
    handle = C.c_void_p()
    ok(lib.GRBemptyenv(C.byref(handle)))
    env = Env(lib, handle)
    try:
        # Before the start any change goes through, afterwards only the value it has.
        ok(env.set("ComputeServer", "server:61000"))
        ok(env.set("Record", 1))
        ok(lib.GRBstartenv(handle))
        for name, value, kept in [("ComputeServer", "other", "server:61000"), ("Record", 0, 1), ("ThreadLimit", 4, 0)]:
            assert env.set(name, value) == ERROR.INVALID_ARGUMENT
            assert (env.get_str(name) if isinstance(value, str) else env.get_int(name)) == kept
        ok(env.set("Record", 1))
        # An out-of-range value is refused as a change first, as Gurobi does.
        assert env.set("Record", 7) == ERROR.INVALID_ARGUMENT
        ok(env.set("MIPFocus", 2))  # an ordinary parameter is unaffected
    finally:
        lib.GRBfreeenv(handle)

