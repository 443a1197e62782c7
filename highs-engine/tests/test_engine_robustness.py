"""Entry points given NULL, freed or foreign handles, negative counts, bad indices
and NULL out-pointers return a code and never crash. The tables of calls cover
every entry point the contract (solver_contract.h) lists, and a test holds them
to it."""

import ctypes as C
import shutil
import subprocess
import sys
from pathlib import Path

import pytest
import velarix_gurobi_highs
from engine_driver import CALLBACK, LOG_CALLBACK, Env, Model, child_environment, ok
from solver_contract import ENTRY_POINTS, ERROR

D = C.c_double
NULL = None
NO_CALLBACK = CALLBACK(lambda model, cbdata, where, usrdata: 0)
NO_LOG_CALLBACK = LOG_CALLBACK(lambda message, logdata: 0)


def model_calls(lib: C.CDLL, h: object) -> dict[str, object]:
    """Every entry point that takes a model, called with handle h."""
    d, i, s = C.c_double(), C.c_int(), C.c_char_p()
    idx, val = (C.c_int * 1)(0), (D * 1)(1.0)
    return {
        "GRBfreemodel": lambda: lib.GRBfreemodel(h),
        "GRBaddvar": lambda: lib.GRBaddvar(h, 0, NULL, NULL, 0.0, 0.0, 1.0, b"C", NULL),
        "GRBaddvars": lambda: lib.GRBaddvars(h, 1, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
        "GRBaddconstr": lambda: lib.GRBaddconstr(h, 1, idx, val, b"<", 1.0, NULL),
        "GRBaddconstrs": lambda: lib.GRBaddconstrs(h, 1, 0, NULL, NULL, NULL, b"<", (D * 1)(1.0), NULL),
        "GRBupdatemodel": lambda: lib.GRBupdatemodel(h),
        "GRBoptimize": lambda: lib.GRBoptimize(h),
        "GRBgetintattr": lambda: lib.GRBgetintattr(h, b"Status", C.byref(i)),
        "GRBsetintattr": lambda: lib.GRBsetintattr(h, b"ModelSense", -1),
        "GRBgetdblattr": lambda: lib.GRBgetdblattr(h, b"Runtime", C.byref(d)),
        "GRBsetdblattr": lambda: lib.GRBsetdblattr(h, b"ObjCon", 1.0),
        "GRBgetstrattr": lambda: lib.GRBgetstrattr(h, b"ModelName", C.byref(s)),
        "GRBsetstrattr": lambda: lib.GRBsetstrattr(h, b"ModelName", b"x"),
        "GRBgetdblattrelement": lambda: lib.GRBgetdblattrelement(h, b"LB", 0, C.byref(d)),
        "GRBsetdblattrelement": lambda: lib.GRBsetdblattrelement(h, b"Obj", 0, 1.0),
        "GRBgetdblattrarray": lambda: lib.GRBgetdblattrarray(h, b"LB", 0, 1, (D * 1)()),
        "GRBsetdblattrarray": lambda: lib.GRBsetdblattrarray(h, b"Obj", 0, 1, (D * 1)(1.0)),
        "GRBgetcharattrelement": lambda: lib.GRBgetcharattrelement(h, b"VType", 0, C.create_string_buffer(1)),
        "GRBsetcallbackfunc": lambda: lib.GRBsetcallbackfunc(h, NO_CALLBACK, None),
        "GRBsetlogcallbackfunc": lambda: lib.GRBsetlogcallbackfunc(h, NO_LOG_CALLBACK, None),
        **new_model_calls(lib, h),
        **drop_in_model_calls(lib, h),
    }


def drop_in_model_calls(lib: C.CDLL, h: object) -> dict[str, object]:
    """The entry points programs written for Gurobi resolve beyond the module's, called with handle h."""
    i, idx, val, ints = C.c_int(), (C.c_int * 1)(0), (D * 1)(1.0), (C.c_int * 2)(0, 0)
    return {
        "GRBaddqpterms": lambda: lib.GRBaddqpterms(h, 1, idx, idx, val),
        "GRBdelq": lambda: lib.GRBdelq(h),
        "GRBaddsos": lambda: lib.GRBaddsos(h, 1, 1, idx, idx, idx, val),
        "GRBdelsos": lambda: lib.GRBdelsos(h, 1, idx),
        "GRBaddqconstr": lambda: lib.GRBaddqconstr(h, 1, idx, val, 1, idx, idx, val, b"<", 1.0, NULL),
        "GRBdelqconstrs": lambda: lib.GRBdelqconstrs(h, 1, idx),
        "GRBaddgenconstrNL": lambda: lib.GRBaddgenconstrNL(h, NULL, 0, 1, idx, val, idx),
        "GRBdelgenconstrs": lambda: lib.GRBdelgenconstrs(h, 1, idx),
        "GRBconverttofixed": lambda: lib.GRBconverttofixed(h),
        "GRBgetvarbyname": lambda: lib.GRBgetvarbyname(h, b"x", C.byref(i)),
        "GRBgetconstrbyname": lambda: lib.GRBgetconstrbyname(h, b"c", C.byref(i)),
        "GRBgetvars": lambda: lib.GRBgetvars(h, C.byref(i), ints, idx, val, 0, 1),
        "GRBgetconstrs": lambda: lib.GRBgetconstrs(h, C.byref(i), ints, idx, val, 0, 1),
        "GRBread": lambda: lib.GRBread(h, b"never-read.prm"),
        "GRBreset": lambda: lib.GRBreset(h, 1),
        "GRBsetobjectiven": lambda: lib.GRBsetobjectiven(h, 0, 0, 1.0, 0.0, 0.0, NULL, 0.0, 1, idx, val),
        "GRBgetintattrelement": lambda: lib.GRBgetintattrelement(h, b"IISLB", 0, C.byref(i)),
        "GRBgetstrattrelement": lambda: lib.GRBgetstrattrelement(h, b"VarName", 0, C.byref(C.c_char_p())),
        "GRBsetcharattrlist": lambda: lib.GRBsetcharattrlist(h, b"VType", 1, idx, C.create_string_buffer(b"I", 1)),
    }


def new_model_calls(lib: C.CDLL, h: object) -> dict[str, object]:
    """The attribute, change, file and subsystem entry points, called with handle h."""
    i, idx, val = C.c_int(), (C.c_int * 1)(0), (D * 1)(1.0)
    ints, chars, strs = (C.c_int * 1)(0), C.create_string_buffer(b"C", 1), (C.c_char_p * 1)(b"x")
    calls: dict[str, object] = {
        "GRBgetattrinfo": lambda: lib.GRBgetattrinfo(h, b"X", C.byref(i), C.byref(i), C.byref(i)),
        "GRBchgcoeffs": lambda: lib.GRBchgcoeffs(h, 1, idx, idx, val),
        "GRBgetcoeff": lambda: lib.GRBgetcoeff(h, 0, 0, (D * 1)()),
        "GRBdelvars": lambda: lib.GRBdelvars(h, 1, idx),
        "GRBdelconstrs": lambda: lib.GRBdelconstrs(h, 1, idx),
        "GRBcomputeIIS": lambda: lib.GRBcomputeIIS(h),
        "GRBwrite": lambda: lib.GRBwrite(h, b"never-written.lp"),
        "GRBsetintattrelement": lambda: lib.GRBsetintattrelement(h, b"IISLB", 0, 1),
        "GRBsetdblattrlist": lambda: lib.GRBsetdblattrlist(h, b"LB", 1, idx, val),
        "GRBsetintattrlist": lambda: lib.GRBsetintattrlist(h, b"IISLB", 1, idx, ints),
        "GRBsetstrattrlist": lambda: lib.GRBsetstrattrlist(h, b"VarName", 1, idx, strs),
        "GRBsetcharattrelement": lambda: lib.GRBsetcharattrelement(h, b"VType", 0, b"I"),
        "GRBsetstrattrelement": lambda: lib.GRBsetstrattrelement(h, b"VarName", 0, b"x"),
    }
    for kind, name, buf in (("int", b"IISLB", ints), ("dbl", b"X", val), ("char", b"VType", chars),
                            ("str", b"VarName", strs)):
        calls[f"GRBget{kind}attrarray"] = lambda kind=kind, name=name, buf=buf: getattr(lib, f"GRBget{kind}attrarray")(h, name, 0, 1, buf)
        calls[f"GRBget{kind}attrlist"] = lambda kind=kind, name=name, buf=buf: getattr(lib, f"GRBget{kind}attrlist")(h, name, 1, idx, buf)
        calls[f"GRBset{kind}attrarray"] = lambda kind=kind, name=name, buf=buf: getattr(lib, f"GRBset{kind}attrarray")(h, name, 0, 1, buf)
    return calls


def env_calls(lib: C.CDLL, h: object) -> dict[str, object]:
    d, i = C.c_double(), C.c_int()
    return {
        "GRBstartenv": lambda: lib.GRBstartenv(h),
        "GRBnewmodel": lambda: lib.GRBnewmodel(h, C.byref(C.c_void_p()), b"m", 0, NULL, NULL, NULL, NULL, NULL),
        "GRBgetdblparam": lambda: lib.GRBgetdblparam(h, b"TimeLimit", C.byref(d)),
        "GRBgetintparam": lambda: lib.GRBgetintparam(h, b"Threads", C.byref(i)),
        "GRBgetstrparam": lambda: lib.GRBgetstrparam(h, b"LogFile", C.create_string_buffer(512)),
        "GRBsetdblparam": lambda: lib.GRBsetdblparam(h, b"TimeLimit", 1.0),
        "GRBsetintparam": lambda: lib.GRBsetintparam(h, b"Threads", 1),
        "GRBsetstrparam": lambda: lib.GRBsetstrparam(h, b"LogFile", b""),
        "GRBsetparam": lambda: lib.GRBsetparam(h, b"Threads", b"1"),
        "GRBreadmodel": lambda: lib.GRBreadmodel(h, b"never-read.mps", C.byref(C.c_void_p())),
    }


def cbdata_calls(lib: C.CDLL, h: object) -> dict[str, object]:
    """The entry points called from inside a callback, called with `h` as their cbdata."""
    v, x = C.c_double(), (D * 1)(0.0)
    return {
        "GRBcbget": lambda: lib.GRBcbget(h, 3, 3000, C.byref(v)),
        "GRBcbsolution": lambda: lib.GRBcbsolution(h, x, C.byref(v)),
        "GRBcbproceed": lambda: lib.GRBcbproceed(h),
        "GRBcbsetparam": lambda: lib.GRBcbsetparam(h, b"TimeLimit", b"1"),
        "GRBcbcut": lambda: lib.GRBcbcut(h, 0, None, None, b"<", 0.0),
        "GRBcblazy": lambda: lib.GRBcblazy(h, 0, None, None, b"<", 0.0),
    }


# Those whose answer to a bad handle is no code, each checked on its own in
# test_bad_handles_give_10002, and those that take no handle at all, checked in
# test_null_out_pointers_and_names and test_environment_lifecycle.
NOT_A_CODE = {"GRBgetenv", "GRBgeterrormsg", "GRBfreeenv", "GRBterminate", "GRBgetparamtype"}
NO_HANDLE = {"GRBversion", "GRBemptyenv", "GRBloadenv"}


def test_the_tables_cover_every_entry_point_of_the_contract(lib: C.CDLL) -> None:
    contract = [entry.name for entry in ENTRY_POINTS["all"]]
    tables = [set(model_calls(lib, None)), set(env_calls(lib, None)), set(cbdata_calls(lib, None)), NOT_A_CODE,
              NO_HANDLE]
    covered = set().union(*tables)
    assert sum(len(table) for table in tables) == len(covered), "an entry point stands in two tables"
    assert (sorted(set(contract) - covered), sorted(covered - set(contract))) == ([], [])
    assert [name for name in contract if not hasattr(lib, name)] == []


def test_the_engine_exports_the_contract_and_nothing_else() -> None:
    nm = shutil.which("nm")
    if nm is None:
        pytest.skip("no nm to list the engine's dynamic symbols")
    listing = subprocess.run([nm, "-D", "--defined-only", velarix_gurobi_highs.library_path()],
                             capture_output=True, text=True, check=True).stdout
    exported = {line.split()[-1] for line in listing.splitlines() if line.split()[-2] in ("T", "W")}
    assert exported == {entry.name for entry in ENTRY_POINTS["all"]}


@pytest.mark.parametrize("kind", ["null", "freed", "foreign"])
def test_bad_handles_give_10002(lib: C.CDLL, env: Env, kind: str) -> None:
    foreign = C.create_string_buffer(4096)  # memory that is no handle of ours
    if kind == "null":
        model_h, env_h = None, None
    elif kind == "freed":
        m, e = C.c_void_p(), C.c_void_p()
        ok(lib.GRBnewmodel(env.handle, C.byref(m), b"m", 0, NULL, NULL, NULL, NULL, NULL))
        ok(lib.GRBupdatemodel(m))  # in use just before it is freed
        ok(lib.GRBfreemodel(m))
        ok(lib.GRBloadenv(C.byref(e), None))
        lib.GRBfreeenv(e)
        model_h, env_h = m, e
    else:
        model_h = env_h = C.cast(foreign, C.c_void_p)
    for name, call in model_calls(lib, model_h).items():
        expected = 0 if (name == "GRBfreemodel" and kind == "null") else ERROR.NULL_ARGUMENT
        assert call() == expected, name
    for name, call in env_calls(lib, env_h).items():
        assert call() == ERROR.NULL_ARGUMENT, name
    for name, call in cbdata_calls(lib, model_h).items():
        assert call() == ERROR.NULL_ARGUMENT, name
    assert lib.GRBgetenv(model_h) is None
    assert lib.GRBgeterrormsg(env_h) == b""
    assert lib.GRBgetparamtype(env_h, b"TimeLimit") == -1
    lib.GRBfreeenv(env_h)  # ignored
    lib.GRBterminate(None)


def test_null_out_pointers_and_names(lib: C.CDLL, engine_model: Model) -> None:
    h = engine_model.handle
    assert lib.GRBloadenv(None, None) == ERROR.NULL_ARGUMENT
    assert lib.GRBemptyenv(None) == ERROR.NULL_ARGUMENT
    assert lib.GRBnewmodel(engine_model.env.handle, None, b"m", 0, NULL, NULL, NULL, NULL, NULL) == ERROR.NULL_ARGUMENT
    assert lib.GRBgetintattr(h, b"Status", None) == ERROR.NULL_ARGUMENT
    assert lib.GRBgetdblattr(h, b"Runtime", None) == ERROR.NULL_ARGUMENT
    assert lib.GRBgetstrattr(h, b"ModelName", None) == ERROR.NULL_ARGUMENT
    assert lib.GRBgetintattr(h, None, C.byref(C.c_int())) == ERROR.NULL_ARGUMENT
    assert lib.GRBgetintparam(engine_model.env.handle, b"Threads", None) == ERROR.NULL_ARGUMENT
    assert lib.GRBgetintparam(engine_model.env.handle, None, C.byref(C.c_int())) == ERROR.UNKNOWN_PARAMETER
    assert engine_model.add_constr([0], [1.0], "<", 1.0) == ERROR.INDEX_OUT_OF_RANGE  # no column 0 yet
    assert lib.GRBaddconstr(h, 2, None, None, b"<", 1.0, None) == ERROR.NULL_ARGUMENT


def test_negative_counts_and_bad_ranges(lib: C.CDLL, engine_model: Model) -> None:
    h = engine_model.handle
    ok(engine_model.add_vars(2))
    engine_model.update()
    assert lib.GRBaddvars(h, -1, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL) == ERROR.INVALID_ARGUMENT
    assert lib.GRBaddvars(h, 1, -1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL) == ERROR.INVALID_ARGUMENT
    assert lib.GRBaddconstr(h, -1, None, None, b"<", 1.0, None) == ERROR.INVALID_ARGUMENT
    assert lib.GRBaddconstrs(h, -2, 0, NULL, NULL, NULL, NULL, NULL, NULL) == ERROR.INVALID_ARGUMENT
    assert lib.GRBnewmodel(engine_model.env.handle, C.byref(C.c_void_p()), b"m", -1,
                           NULL, NULL, NULL, NULL, NULL) == ERROR.INVALID_ARGUMENT
    # Column starts that run backwards or past the non-zeros.
    cbeg, cind, cval = (C.c_int * 2)(0, 3), (C.c_int * 2)(0, 1), (D * 2)(1, 1)
    assert lib.GRBaddconstrs(h, 2, 2, cbeg, cind, cval, b"<<", (D * 2)(1, 1), NULL) == ERROR.INVALID_ARGUMENT
    buf = (D * 4)()
    for first, length, code in [(-1, 1, ERROR.INDEX_OUT_OF_RANGE), (0, 3, ERROR.INDEX_OUT_OF_RANGE),
                                (2, 1, ERROR.INDEX_OUT_OF_RANGE), (1, 1, 0), (0, -1, ERROR.INVALID_ARGUMENT)]:
        assert lib.GRBgetdblattrarray(h, b"UB", first, length, buf) == code, (first, length)
    assert lib.GRBsetdblattrarray(h, b"Obj", 1, 2, buf) == ERROR.INDEX_OUT_OF_RANGE
    assert lib.GRBgetdblattrelement(h, b"X", 0, C.byref(C.c_double())) == ERROR.DATA_NOT_AVAILABLE  # no solution yet
    assert engine_model.int_attr("NumConstrs") == 0 and engine_model.int_attr("NumVars") == 2


@pytest.mark.parametrize(
    ("call", "code"),
    [
        (lambda lib, h: lib.GRBgetintattr(h, b"NoSuchAttr", C.byref(C.c_int())), ERROR.UNKNOWN_ATTRIBUTE),
        (lambda lib, h: lib.GRBgetdblattr(h, b"Status", C.byref(C.c_double())), ERROR.INVALID_ARGUMENT),  # wrong kind
        (lambda lib, h: lib.GRBsetintattr(h, b"Status", 2), ERROR.INVALID_ARGUMENT),  # read-only
        (lambda lib, h: lib.GRBgetdblattr(h, b"ObjVal", C.byref(C.c_double())), ERROR.DATA_NOT_AVAILABLE),
        (lambda lib, h: lib.GRBgetdblattr(h, b"objval", C.byref(C.c_double())),
         ERROR.DATA_NOT_AVAILABLE),  # case-insensitive
        (lambda lib, h: lib.GRBgetdblattr(h, b"MIPGap", C.byref(C.c_double())), ERROR.DATA_NOT_AVAILABLE),
    ],
)
def test_attribute_codes(lib: C.CDLL, engine_model: Model, call: object, code: int) -> None:
    assert call(lib, engine_model.handle) == code  # type: ignore[operator]


def test_environment_lifecycle(lib: C.CDLL) -> None:
    e = C.c_void_p()
    ok(lib.GRBemptyenv(C.byref(e)))
    # An environment that was never started makes no model.
    assert lib.GRBnewmodel(e, C.byref(C.c_void_p()), b"m", 0, NULL, NULL, NULL, NULL, NULL) == ERROR.INVALID_ARGUMENT
    ok(lib.GRBstartenv(e))
    ok(lib.GRBstartenv(e))  # starting a started environment does nothing
    m = C.c_void_p()
    ok(lib.GRBnewmodel(e, C.byref(m), b"m", 0, NULL, NULL, NULL, NULL, NULL))
    # Freeing the environment first leaves the model whole; a model's own
    # environment is not freed by GRBfreeenv.
    lib.GRBfreeenv(e)
    lib.GRBfreeenv(lib.GRBgetenv(m))
    assert lib.GRBgetenv(m) is not None
    ok(lib.GRBoptimize(m))
    ok(lib.GRBfreemodel(m))
    major, minor, tech = C.c_int(), C.c_int(), C.c_int()
    lib.GRBversion(C.byref(major), C.byref(minor), C.byref(tech))
    lib.GRBversion(None, None, None)
    assert major.value >= 12


def test_exit_with_live_models() -> None:
    # Models and environments left alive at exit are not torn down after HiGHS is gone.
    script = """
import ctypes as C, sys
from engine_driver import Env, Model, load, ok
lib = load()
e = C.c_void_p(); ok(lib.GRBloadenv(C.byref(e), None))
models = [Model(lib, Env(lib, e)) for _ in range(3)]
for m in models:
    ok(m.add_vars(1, ub=[1], vtype="I")); m.set_objective([1], sense=-1); assert m.optimize() == 2
print("solved")
"""
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60,
                          env=child_environment())
    assert (done.returncode, done.stdout.strip(), done.stderr) == (0, "solved", "")
