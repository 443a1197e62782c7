"""Every attribute Gurobi knows gets an answer from the engine: the ones it
serves, consistently through GRBgetattrinfo, get and set; the rest 10024 with
the reason, never the 10004 of a name nobody knows. What Gurobi does was
observed through gurobipy, run as a black box."""

from __future__ import annotations

import ctypes as C
from typing import Any

import pytest
from engine_driver import Model, ok
from solver_contract import ERROR

INFO_KINDS = {0: "char", 1: "int", 2: "dbl", 3: "str"}
CTYPES = {"char": C.c_char, "int": C.c_int, "dbl": C.c_double, "str": C.c_char_p}


def attr_info(m: Model, name: str) -> tuple[int, int, int, int]:
    datatype, attrtype, settable = C.c_int(-1), C.c_int(-1), C.c_int(-1)
    code = m.lib.GRBgetattrinfo(m.handle, name.encode(), C.byref(datatype), C.byref(attrtype), C.byref(settable))
    return code, datatype.value, attrtype.value, settable.value


def get_code(m: Model, kind: str, name: str, attrtype: int) -> tuple[int, Any]:
    """The code of a read of one value (element 0 for a per-element attribute), and the value."""
    value = CTYPES[kind]()
    if attrtype == 0:
        code = getattr(m.lib, f"GRBget{kind}attr")(m.handle, name.encode(), C.byref(value))
    else:
        code = getattr(m.lib, f"GRBget{kind}attrelement")(m.handle, name.encode(), 0, C.byref(value))
    return code, value.value


def set_code(m: Model, kind: str, name: str, attrtype: int, value: Any) -> int:
    if attrtype == 0:
        return getattr(m.lib, f"GRBset{kind}attr")(m.handle, name.encode(), value)
    return getattr(m.lib, f"GRBset{kind}attrelement")(m.handle, name.encode(), 0, value)


@pytest.fixture
def solved_mip(engine_model: Model) -> Model:
    """max x + y, x integer in [0, 3], y in [0, 2], x + 2y <= 4: optimum 3.5 at (3, 0.5)."""
    m = engine_model
    ok(m.add_vars(2, ub=[3.0, 2.0], vtype="IC", obj=[1.0, 1.0], names=["x", "y"]))
    ok(m.add_constr([0, 1], [1.0, 2.0], "<", 4.0, "c0"))
    ok(m.lib.GRBsetintattr(m.handle, b"ModelSense", -1))
    assert m.optimize() == 2
    return m


def test_every_gurobi_attribute_is_served_or_refused_as_unsupported(solved_mip: Model) -> None:
    gp = pytest.importorskip("gurobipy")
    m = solved_mip
    names = sorted(n for n in dir(gp.GRB.Attr) if not n.startswith("_"))
    served, refused, wrong = [], [], []
    for name in names:
        code, datatype, attrtype, settable = attr_info(m, name)
        if code == ERROR.NOT_SUPPORTED:
            refused.append(name)
            assert name in m.lib.GRBgeterrormsg(m.env.handle).decode()
            # Get and set agree with the info: the same refusal, whatever the kind asked for.
            assert get_code(m, "int", name, 0)[0] == get_code(m, "dbl", name, 1)[0] == ERROR.NOT_SUPPORTED, name
            assert set_code(m, "int", name, 0, 0) == ERROR.NOT_SUPPORTED, name
            continue
        if code != 0:
            wrong.append((name, code))
            continue
        served.append(name)
        kind = INFO_KINDS[datatype]
        got, value = get_code(m, kind, name, attrtype)
        # Readable now, or a result this model lacks (10005); never another kind or an unknown name.
        assert got in (0, ERROR.DATA_NOT_AVAILABLE), (name, got)
        other = "dbl" if kind != "dbl" else "int"
        assert get_code(m, other, name, attrtype)[0] == ERROR.INVALID_ARGUMENT, name
        if settable and got == 0:
            assert set_code(m, kind, name, attrtype, value) == 0, name
        elif not settable:
            other_value = value if got == 0 else CTYPES[kind]().value
            assert set_code(m, kind, name, attrtype, other_value) == ERROR.INVALID_ARGUMENT, name
    assert wrong == []
    assert {"BranchPriority", "Lazy", "Xn", "PoolObjVal", "X", "Obj", "Status"} <= set(served)
    assert {"VarHintVal", "ObjN", "QCPi", "PoolNX"} <= set(refused)
    # A name Gurobi does not know either.
    assert attr_info(m, "NoSuchAttr")[0] == ERROR.UNKNOWN_ATTRIBUTE


def test_branch_priority_and_lazy_are_stored_read_back_and_follow_deletions(engine_model: Model) -> None:
    m = engine_model
    ok(m.add_vars(3, obj=[1.0, 1.0, 1.0], ub=[1.0, 1.0, 1.0]))
    for k in range(3):
        ok(m.add_constr([k], [1.0], "<", 1.0))
    # Pending elements take values, read after the update, as Gurobi's do; any integer goes.
    ok(m.set_values("int", "BranchPriority", [0, 2], [5, -7]))
    ok(m.set_values("int", "Lazy", [1, 2], [1, 3]))
    m.update()
    assert m.values("int", "BranchPriority") == [5, 0, -7]
    assert m.values("int", "Lazy") == [0, 1, 3]
    # A change waits for the update and, as in Gurobi, drops the solution.
    assert m.optimize() == 2
    ok(m.set_values("int", "Lazy", [0], [2]))
    assert m.values("int", "Lazy") == [0, 1, 3]
    m.update()
    assert (m.values("int", "Lazy"), m.int_attr("Status")) == ([2, 1, 3], 1)
    ok(m.lib.GRBdelvars(m.handle, 1, (C.c_int * 1)(0)))
    ok(m.lib.GRBdelconstrs(m.handle, 1, (C.c_int * 1)(1)))
    m.update()
    assert (m.values("int", "BranchPriority"), m.values("int", "Lazy")) == ([0, -7], [2, 3])
    # Lazy rows are ordinary rows to the engine: every one holds.
    ok(m.lib.GRBsetintattr(m.handle, b"ModelSense", -1))
    assert m.optimize() == 2 and m.dbl_attr("ObjVal") == pytest.approx(2.0)


POOL_CASES = [("C", 0), ("I", 0), ("I", 1), ("I", 4)]


@pytest.mark.parametrize("vtype, number", POOL_CASES)
def test_the_pool_holds_the_incumbent_as_gurobi_answers(engine_model: Model, vtype: str, number: int) -> None:
    gp = pytest.importorskip("gurobipy")
    theirs = gp.Model(env=gp.Env(params={"OutputFlag": 0}))
    xs = [theirs.addVar(ub=4, vtype=vtype, obj=-1) for _ in range(2)]
    theirs.addConstr(xs[0] + 2 * xs[1] <= 5)
    theirs.optimize()
    theirs.Params.SolutionNumber = number
    try:
        expected = (0, theirs.getAttr("Xn", xs), theirs.PoolObjVal)
    except (gp.GurobiError, AttributeError):
        expected = (ERROR.DATA_NOT_AVAILABLE, None, None)

    m = engine_model
    ok(m.add_vars(2, ub=[4.0, 4.0], vtype=vtype * 2, obj=[-1.0, -1.0]))
    ok(m.add_constr([0, 1], [1.0, 2.0], "<", 5.0))
    assert m.optimize() == 2
    m.env.set("SolutionNumber", number)
    xn = (C.c_double * 2)()
    code = m.lib.GRBgetdblattrarray(m.handle, b"Xn", 0, 2, xn)
    pool = C.c_double()
    assert m.lib.GRBgetdblattr(m.handle, b"PoolObjVal", C.byref(pool)) == code
    got = (code, list(xn), pool.value) if code == 0 else (code, None, None)
    assert got[0] == expected[0]
    if code == 0:
        assert got[1] == pytest.approx(expected[1]) and got[2] == pytest.approx(expected[2])
        assert got[1] == m.values("dbl", "X")
