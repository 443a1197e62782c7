"""The entry points programs written for Gurobi resolve beyond our module's:
lookups by name, coefficients read back, parameter types, settings files,
reset, fixing a solved MIP, and the refusals (10024 with a message) of what
HiGHS cannot do. What Gurobi does was observed through gurobipy."""

from __future__ import annotations

import ctypes as C
from pathlib import Path

import pytest
from engine_driver import Env, Model, ok
from solver_contract import ERROR

NULL = None
UNDEFINED = 1e101


def error_message(m: Model) -> str:
    return m.lib.GRBgeterrormsg(m.env.handle).decode()


def index_by_name(m: Model, kind: str, name: str) -> int:
    i = C.c_int(-2)
    ok(getattr(m.lib, f"GRBget{kind}byname")(m.handle, name.encode(), C.byref(i)))
    return i.value


@pytest.fixture
def named(engine_model: Model) -> Model:
    """x, an unnamed column (C1) and z; rows c0, an unnamed one (R1) and c2."""
    m = engine_model
    ok(m.add_vars(3, names=["x", None, "z"]))
    for ind, name in (([0, 1], "c0"), ([1, 2], None), ([0, 2], "c2")):
        ok(m.add_constr(ind, [1.0, 2.0], "<", 4.0, name))
    m.update()
    return m


@pytest.mark.parametrize("kind, names", [("var", ["x", "C1", "z"]), ("constr", ["c0", "R1", "c2"])])
def test_lookup_by_name(named: Model, kind: str, names: list[str]) -> None:
    m, attr = named, "VarName" if kind == "var" else "ConstrName"
    # Unnamed elements are found by their default names, as in Gurobi.
    assert [index_by_name(m, kind, n) for n in [*names, "nope", ""]] == [0, 1, 2, -1, -1]
    # A rename shows once the model is updated; a deletion shifts what follows.
    ok(m.lib.GRBsetstrattrelement(m.handle, attr.encode(), 0, b"renamed"))
    assert index_by_name(m, kind, names[0]) == 0
    m.update()
    assert (index_by_name(m, kind, names[0]), index_by_name(m, kind, "renamed")) == (-1, 0)
    ok(getattr(m.lib, "GRBdelvars" if kind == "var" else "GRBdelconstrs")(m.handle, 1, (C.c_int * 1)(0)))
    m.update()
    assert [index_by_name(m, kind, n) for n in ["renamed", *names[1:]]] == [-1, 0, 1]


# Names that are a letter and a number are kept in a compact form; those that
# only look like one must come back exactly as given.
LOOKALIKE_NAMES = ["x0", "x01", "x007", "C1", "R0", "Z12", "a99999999999999", "a999999999999999", "x-1", "x+1",
                   "x1 ", " x1", "1x", "x", "xy1", "\u00e91", "_1", "x1.5", "X281474976710656"]


def test_names_that_look_numbered_read_back_exactly(engine_model: Model) -> None:
    m, n = engine_model, len(LOOKALIKE_NAMES)
    ok(m.add_vars(n, names=LOOKALIKE_NAMES))
    for j, name in enumerate(LOOKALIKE_NAMES):
        ok(m.add_constr([j], [1.0], "<", 1.0, name))
    m.update()
    assert m.values("str", "VarName") == LOOKALIKE_NAMES
    assert m.values("str", "ConstrName") == LOOKALIKE_NAMES
    # The first of equal names is found; "C1" is also column 1's default name, but column 1 is x01.
    assert [index_by_name(m, "var", name) for name in LOOKALIKE_NAMES] == list(range(n))
    assert [index_by_name(m, "constr", name) for name in LOOKALIKE_NAMES] == list(range(n))
    # Renamed to a numbered name, and to the default name (by its index: C3).
    ok(m.lib.GRBsetstrattrelement(m.handle, b"VarName", 2, b"y5"))
    ok(m.lib.GRBsetstrattrelement(m.handle, b"VarName", 3, b""))
    m.update()
    assert m.values("str", "VarName", [2, 3]) == ["y5", "C3"]


def test_lookup_sees_only_updated_elements(named: Model) -> None:
    ok(named.add_vars(1, names=["late"]))
    assert index_by_name(named, "var", "late") == -1
    named.update()
    assert index_by_name(named, "var", "late") == 3


def read_matrix(m: Model, kind: str, start: int, length: int) -> list[dict[int, float]]:
    fn = getattr(m.lib, "GRBgetvars" if kind == "vars" else "GRBgetconstrs")
    count = C.c_int(-1)
    ok(fn(m.handle, C.byref(count), NULL, NULL, NULL, start, length))
    beg, ind, val = (C.c_int * length)(), (C.c_int * max(count.value, 1))(), (C.c_double * max(count.value, 1))()
    total = C.c_int(-1)
    ok(fn(m.handle, C.byref(total), beg, ind, val, start, length))
    assert total.value == count.value
    ends = [*beg[1:length], total.value]
    return [{ind[k]: val[k] for k in range(beg[i], ends[i])} for i in range(length)]


def test_coefficients_read_back_by_column_and_by_row(named: Model) -> None:
    m = named
    rows = [{0: 1.0, 1: 2.0}, {1: 1.0, 2: 2.0}, {0: 1.0, 2: 2.0}]
    cols = [{0: 1.0, 2: 1.0}, {0: 2.0, 1: 1.0}, {1: 2.0, 2: 2.0}]
    assert read_matrix(m, "constrs", 0, 3) == rows
    assert read_matrix(m, "vars", 0, 3) == cols
    assert read_matrix(m, "vars", 1, 2) == cols[1:]
    # A change shows after the update, as Gurobi's reads do.
    ok(m.lib.GRBchgcoeffs(m.handle, 1, (C.c_int * 1)(1), (C.c_int * 1)(0), (C.c_double * 1)(5.0)))
    assert read_matrix(m, "constrs", 1, 1) == rows[1:2]
    m.update()
    assert read_matrix(m, "constrs", 1, 1) == [{0: 5.0, 1: 1.0, 2: 2.0}]


@pytest.mark.parametrize("fn", ["GRBgetvars", "GRBgetconstrs"])
@pytest.mark.parametrize("start, length, arrays, null_count, code", [
    (0, 0, True, False, 0),
    (2, 2, True, False, ERROR.INDEX_OUT_OF_RANGE),
    (-1, 1, True, False, ERROR.INDEX_OUT_OF_RANGE),
    (0, -1, True, False, ERROR.INVALID_ARGUMENT),
    (0, 1, True, True, ERROR.NULL_ARGUMENT),
    (0, 1, False, False, ERROR.NULL_ARGUMENT),  # some arrays given, others not
])
def test_reading_coefficients_refuses_bad_slices(named: Model, fn: str, start: int, length: int, arrays: bool,
                                                 null_count: bool, code: int) -> None:
    count = C.c_int(-1)
    beg, ind, val = (C.c_int * 3)(), (C.c_int * 9)(), (C.c_double * 9)()
    args = (beg, ind, val) if arrays else (beg, NULL, val)
    assert getattr(named.lib, fn)(named.handle, NULL if null_count else C.byref(count), *args, start, length) == code


@pytest.mark.parametrize("name, kind", [("TimeLimit", 2), ("threads", 1), ("LogFile", 3), ("NoSuchParam", -1),
                                        ("TimeLimit ", -1)])
def test_parameter_types(env: Env, name: str, kind: int) -> None:
    assert env.lib.GRBgetparamtype(env.handle, name.encode()) == kind


def test_parameter_type_of_a_null_name(env: Env) -> None:
    assert env.lib.GRBgetparamtype(env.handle, NULL) == -1


@pytest.fixture
def solved_mip(engine_model: Model) -> Model:
    """min x + y, x + y >= 1.5, x integer in [0, 3]: x = 0, y = 1.5."""
    m = engine_model
    ok(m.add_vars(2, ub=[3.0, 1e100], vtype="IC", obj=[1.0, 1.0], names=["x", "y"]))
    ok(m.add_constr([0, 1], [1.0, 1.0], ">", 1.5, "c"))
    assert m.optimize() == 2
    return m


@pytest.mark.parametrize("clearall, start", [(0, [1.0, UNDEFINED]), (1, [UNDEFINED, UNDEFINED])])
def test_reset_drops_the_result_and_with_clearall_the_start(solved_mip: Model, clearall: int,
                                                            start: list[float]) -> None:
    m = solved_mip
    ok(m.lib.GRBsetdblattrelement(m.handle, b"Start", 0, 1.0))
    m.update()
    ok(m.lib.GRBreset(m.handle, clearall))
    assert (m.int_attr("Status"), m.int_attr("SolCount")) == (1, 0)
    assert m.lib.GRBgetdblattr(m.handle, b"ObjVal", C.byref(C.c_double())) == ERROR.DATA_NOT_AVAILABLE
    assert m.values("dbl", "Start") == start
    assert m.optimize() == 2 and m.dbl_attr("ObjVal") == pytest.approx(1.5)


def test_converttofixed_leaves_an_lp_with_the_mip_values(solved_mip: Model) -> None:
    m = solved_mip
    ok(m.lib.GRBconverttofixed(m.handle))
    # At once, as Gurobi: the model is updated and its result gone.
    assert (m.int_attr("IsMIP"), m.int_attr("Status")) == (0, 1)
    assert m.values("char", "VType") == ["C", "C"]
    assert (m.values("dbl", "LB"), m.values("dbl", "UB")) == ([0.0, 0.0], [0.0, float("inf")])
    assert m.optimize() == 2
    assert m.dbl_attr("ObjVal") == pytest.approx(1.5)
    assert m.values("dbl", "Pi") == [pytest.approx(1.0)]


def test_converttofixed_needs_a_solution_but_leaves_an_lp_alone(engine_model: Model) -> None:
    m = engine_model
    ok(m.add_vars(1, vtype="I", obj=[1.0]))
    m.update()
    assert m.lib.GRBconverttofixed(m.handle) == ERROR.DATA_NOT_AVAILABLE
    assert m.values("char", "VType") == ["I"]
    ok(m.lib.GRBsetcharattrelement(m.handle, b"VType", 0, b"C"))
    assert m.optimize() == 2
    ok(m.lib.GRBconverttofixed(m.handle))
    assert m.int_attr("Status") == 2


def test_read_parameter_file_skips_lines_gurobi_skips(engine_model: Model, tmp_path: Path) -> None:
    m = engine_model
    prm = tmp_path / "settings.prm"
    prm.write_text("# settings\nTimeLimit 5\n  mipgap\t0.25  # trailing comment\nNoSuchParam 3\nThreads -7\n"
                   "LogFile\nMIPGapAbs 1e-3")
    ok(m.lib.GRBread(m.handle, str(prm).encode()))
    assert (m.env.get_dbl("TimeLimit"), m.env.get_dbl("MIPGap"), m.env.get_dbl("MIPGapAbs")) == (5.0, 0.25, 1e-3)
    assert m.env.get_int("Threads") == 0


@pytest.mark.parametrize("ext", ["mst", "sol"])
def test_read_start_file_by_name(solved_mip: Model, tmp_path: Path, ext: str) -> None:
    m = solved_mip
    path = tmp_path / f"start.{ext}"
    path.write_text("# MIP start\ny 2.5\nnobody 1\nx 1\nx\n")
    ok(m.lib.GRBread(m.handle, str(path).encode()))
    m.update()
    assert m.values("dbl", "Start") == [1.0, 2.5]


def test_a_start_file_the_engine_wrote_reads_back(solved_mip: Model, tmp_path: Path) -> None:
    m = solved_mip
    ok(m.lib.GRBsetdblattrarray(m.handle, b"Start", 0, 2, (C.c_double * 2)(2.0, 0.5)))
    m.update()
    ok(m.lib.GRBwrite(m.handle, str(tmp_path / "s.mst").encode()))
    ok(m.lib.GRBreset(m.handle, 1))
    ok(m.lib.GRBread(m.handle, str(tmp_path / "s.mst").encode()))
    m.update()
    assert m.values("dbl", "Start") == [2.0, 0.5]


@pytest.mark.parametrize("name, exists, code", [
    ("missing.prm", False, ERROR.INVALID_ARGUMENT), ("missing.mst", False, ERROR.INVALID_ARGUMENT),
    ("model.mps", True, ERROR.FILE_READ), ("model.lp", True, ERROR.FILE_READ), ("file.xyz", True, ERROR.FILE_READ),
    ("basis.bas", True, 0), ("hints.hnt", True, ERROR.NOT_SUPPORTED),
])
def test_read_refuses_what_gurobi_or_the_engine_cannot_read(engine_model: Model, tmp_path: Path, name: str,
                                                            exists: bool, code: int) -> None:
    path = tmp_path / name
    if exists:
        path.write_text("x 1\n")
    assert engine_model.lib.GRBread(engine_model.handle, str(path).encode()) == code
    if code == ERROR.NOT_SUPPORTED:
        assert "not supported" in error_message(engine_model)
    assert engine_model.lib.GRBread(engine_model.handle, NULL) == ERROR.NULL_ARGUMENT


I1, D1 = (C.c_int * 1)(0), (C.c_double * 1)(1.0)
REFUSED = {
    "GRBaddqconstr": (lambda lib, h: lib.GRBaddqconstr(h, 1, I1, D1, 1, I1, I1, D1, b"<", 1.0, b"q"),
                      "Quadratic constraints"),
    "GRBaddgenconstrNL": (lambda lib, h: lib.GRBaddgenconstrNL(h, b"nl", 0, 1, I1, D1, (C.c_int * 1)(-1)),
                          "Nonlinear general constraints"),
    "GRBsetobjectiven": (lambda lib, h: lib.GRBsetobjectiven(h, 1, 0, 1.0, 0.0, 0.0, b"o", 0.0, 1, I1, D1),
                         "Multiple objectives"),
}


@pytest.mark.parametrize("name", REFUSED)
def test_unsupported_additions_give_10024_and_say_what_is_missing(named: Model, name: str) -> None:
    call, words = REFUSED[name]
    assert call(named.lib, named.handle) == ERROR.NOT_SUPPORTED
    assert words in error_message(named)
    # Nothing was added.
    named.update()
    assert (named.int_attr("NumVars"), named.int_attr("NumConstrs")) == (3, 3)


@pytest.mark.parametrize("fn", ["GRBdelqconstrs", "GRBdelgenconstrs"])
@pytest.mark.parametrize("count, ind, code", [(0, NULL, 0), (-1, NULL, ERROR.INVALID_ARGUMENT),
                                              (1, NULL, ERROR.NULL_ARGUMENT), (1, I1, ERROR.INDEX_OUT_OF_RANGE)])
def test_deleting_constraints_the_engine_never_holds(named: Model, fn: str, count: int, ind: object,
                                                     code: int) -> None:
    assert getattr(named.lib, fn)(named.handle, count, ind) == code


def add_q(m: Model, terms: list[tuple[int, int, float]]) -> int:
    rows, cols, vals = zip(*terms)
    n = len(terms)
    return m.lib.GRBaddqpterms(m.handle, n, (C.c_int * n)(*rows), (C.c_int * n)(*cols), (C.c_double * n)(*vals))


@pytest.fixture
def qp(engine_model: Model) -> Model:
    """min u^2 + u w + w^2 + u, u + w >= 1, u and w >= -5; Gurobi: u = 0, w = 1, value 1, Pi 2."""
    m = engine_model
    ok(m.add_vars(2, lb=[-5.0, -5.0], obj=[1.0, 0.0]))
    ok(m.add_constr([0, 1], [1.0, 1.0], ">", 1.0))
    ok(add_q(m, [(0, 0, 1.0), (1, 0, 0.5), (0, 1, 0.5), (1, 1, 1.0)]))  # u w given in halves, in both orders
    return m


def test_a_convex_quadratic_objective_agrees_with_gurobi(qp: Model) -> None:
    assert qp.optimize() == 2
    assert qp.dbl_attr("ObjVal") == pytest.approx(1.0, abs=1e-6)
    assert qp.values("dbl", "X") == [pytest.approx(0.0, abs=1e-6), pytest.approx(1.0, abs=1e-6)]
    assert qp.values("dbl", "Pi") == [pytest.approx(2.0, abs=1e-6)]
    # Maximising the negated objective reaches the same point.
    ok(add_q(qp, [(0, 0, -2.0), (0, 1, -2.0), (1, 1, -2.0)]))
    qp.set_objective([-1.0, 0.0], sense=-1)
    assert qp.optimize() == 2
    assert qp.dbl_attr("ObjVal") == pytest.approx(-1.0, abs=1e-6)


def test_quadratic_terms_wait_for_the_update_and_follow_deletions(qp: Model) -> None:
    # The repeated u w halves are one term; nothing shows before the update.
    assert (qp.int_attr("NumQNZs"), qp.int_attr("IsQP")) == (0, 0)
    qp.update()
    assert (qp.int_attr("NumQNZs"), qp.int_attr("IsQP")) == (3, 1)
    ok(qp.lib.GRBdelq(qp.handle))
    qp.set_objective([1.0, 1.0])
    assert qp.optimize() == 2 and qp.dbl_attr("ObjVal") == pytest.approx(1.0)  # linear again
    assert qp.int_attr("NumQNZs") == 0
    # w^2 + u w, then u deleted: w alone as column 0, min w + w^2 on w >= 1.
    ok(add_q(qp, [(1, 1, 1.0), (0, 1, 1.0)]))
    ok(qp.lib.GRBdelvars(qp.handle, 1, (C.c_int * 1)(0)))
    assert qp.optimize() == 2
    assert (qp.int_attr("NumVars"), qp.int_attr("NumQNZs")) == (1, 1)
    assert qp.dbl_attr("ObjVal") == pytest.approx(2.0, abs=1e-6)


def test_a_quadratic_objective_with_integer_columns_is_refused_at_optimize(qp: Model) -> None:
    ok(qp.lib.GRBsetcharattrelement(qp.handle, b"VType", 0, b"I"))
    assert qp.lib.GRBoptimize(qp.handle) == ERROR.NOT_SUPPORTED
    assert "integer" in error_message(qp)


@pytest.mark.parametrize("terms, code", [
    ([(0, 2, 1.0)], ERROR.INDEX_OUT_OF_RANGE), ([(-1, 0, 1.0)], ERROR.INDEX_OUT_OF_RANGE),
    ([(0, 0, float("nan"))], ERROR.INVALID_ARGUMENT), ([(0, 0, float("inf"))], ERROR.INVALID_ARGUMENT),
])
def test_bad_quadratic_terms_are_refused(qp: Model, terms: list[tuple[int, int, float]], code: int) -> None:
    assert add_q(qp, terms) == code
    assert qp.lib.GRBaddqpterms(qp.handle, -1, NULL, NULL, NULL) == ERROR.INVALID_ARGUMENT
    assert qp.lib.GRBaddqpterms(qp.handle, 1, NULL, NULL, NULL) == ERROR.NULL_ARGUMENT
    assert qp.optimize() == 2 and qp.dbl_attr("ObjVal") == pytest.approx(1.0, abs=1e-6)


def add_sos(m: Model, sets: list[tuple[int, list[int], list[float]]]) -> int:
    types = [t for t, _, _ in sets]
    beg, ind, weight = [], [], []
    for _, members, weights in sets:
        beg.append(len(ind))
        ind += members
        weight += weights
    n, k = len(sets), len(ind)
    return m.lib.GRBaddsos(m.handle, n, k, (C.c_int * n)(*types), (C.c_int * n)(*beg), (C.c_int * k)(*ind),
                           (C.c_double * k)(*weight))


# Maximise the sum of the variables under one set; Gurobi's optimum and point.
SOS_CASES = {
    "type 1": ([1.0, 2.0, 3.0], [(1, [0, 1, 2], [1.0, 2.0, 3.0])], 3.0, [0.0, 0.0, 3.0]),
    "type 2": ([1.0, 2.0, 3.0, 1.0], [(2, [0, 1, 2, 3], [1.0, 2.0, 3.0, 4.0])], 5.0, [0.0, 2.0, 3.0, 0.0]),
    # The order is the weights', not the indices'.
    "type 2 by weight": ([3.0, 1.0, 3.0], [(2, [0, 1, 2], [1.0, 3.0, 2.0])], 6.0, [3.0, 0.0, 3.0]),
    "two sets": ([1.0, 2.0, 3.0], [(1, [0, 1], [1.0, 2.0]), (1, [1, 2], [1.0, 2.0])], 4.0, [1.0, 0.0, 3.0]),
    "a set of one": ([1.0, 2.0], [(1, [0], [1.0])], 3.0, [1.0, 2.0]),
}


@pytest.mark.parametrize("name", SOS_CASES)
def test_sos_sets_agree_with_gurobi(engine_model: Model, name: str) -> None:
    ub, sets, value, x = SOS_CASES[name]
    m = engine_model
    ok(m.add_vars(len(ub), ub=ub, obj=[1.0] * len(ub)))
    ok(m.lib.GRBsetintattr(m.handle, b"ModelSense", -1))
    ok(add_sos(m, sets))
    assert m.optimize() == 2
    assert m.int_attr("IsMIP") == 1
    assert m.dbl_attr("ObjVal") == pytest.approx(value)
    assert m.values("dbl", "X") == pytest.approx(x)


def test_sos_sets_deleted_and_members_deleted(engine_model: Model) -> None:
    m = engine_model
    ok(m.add_vars(3, ub=[1.0, 2.0, 3.0], obj=[1.0, 1.0, 1.0]))
    ok(m.lib.GRBsetintattr(m.handle, b"ModelSense", -1))
    ok(add_sos(m, [(1, [0, 1, 2], [1.0, 2.0, 3.0]), (1, [0, 1], [1.0, 2.0])]))
    m.update()
    # Deleting column 2 leaves columns 0 and 1 under both sets.
    ok(m.lib.GRBdelvars(m.handle, 1, (C.c_int * 1)(2)))
    assert m.optimize() == 2 and m.dbl_attr("ObjVal") == pytest.approx(2.0)
    ok(m.lib.GRBdelsos(m.handle, 2, (C.c_int * 2)(0, 1)))
    assert m.optimize() == 2 and m.dbl_attr("ObjVal") == pytest.approx(3.0)
    assert m.int_attr("IsMIP") == 0
    assert m.lib.GRBdelsos(m.handle, 1, (C.c_int * 1)(0)) == ERROR.INDEX_OUT_OF_RANGE


@pytest.mark.parametrize("sets, code", [
    ([(1, [0, 0], [1.0, 2.0])], ERROR.DUPLICATES),  # a member twice: Gurobi's code
    ([(3, [0, 1], [1.0, 2.0])], ERROR.INVALID_ARGUMENT),
    ([(1, [0, 5], [1.0, 2.0])], ERROR.INDEX_OUT_OF_RANGE),
    ([(1, [0, 1], [1.0, float("nan")])], ERROR.INVALID_ARGUMENT),
])
def test_bad_sos_sets_are_refused(engine_model: Model, sets: list[tuple[int, list[int], list[float]]],
                                  code: int) -> None:
    m = engine_model
    ok(m.add_vars(2, ub=[1.0, 1.0]))
    assert add_sos(m, sets) == code
    assert m.optimize() == 2 and m.int_attr("IsMIP") == 0


def test_sos_on_a_variable_no_row_bounds_is_refused_naming_it(engine_model: Model) -> None:
    m = engine_model
    ok(m.add_vars(3, obj=[1.0, 2.0, 1.0], ub=[1.0, float("inf"), 1.0], names=["a", "b", "c"]))
    # Rows that bound a and c, and b only from below.
    ok(m.add_constr([0, 1, 2], [1.0, 1.0, 1.0], ">", 1.0))
    ok(add_sos(m, [(1, [0, 1, 2], [1.0, 2.0, 3.0])]))
    assert m.lib.GRBoptimize(m.handle) == ERROR.NOT_SUPPORTED
    assert "'b'" in error_message(m) and "infinite bound" in error_message(m)
    assert m.int_attr("Status") == 1


# Members with an infinite bound of their own that the rows bound: (lb, ub,
# obj, rows as (coefficients, sense, rhs), sets), maximised, checked live
# against gurobipy.
INF = float("inf")
ROW_BOUNDED_SOS = {
    # Weights of a piecewise-linear cost that sum to 1, as in a plant-location model.
    "SOS2 weights summing to 1": (
        [0.0] * 4 + [0.0], [INF] * 4 + [INF], [0.0] * 4 + [-1.0],
        [([1.0, 1.0, 1.0, 1.0, 0.0], "=", 1.0), ([0.0, 4.0, 7.0, 12.0, 0.0], "=", 5.0),
         ([0.0, 3.0, 5.0, 6.0, -1.0], "=", 0.0)],
        [(2, [0, 1, 2, 3], [1.0, 2.0, 3.0, 4.0])]),
    # x <= y + 1 and y <= 3: x is bounded through y.
    "bound through another column": (
        [0.0, 0.0, 0.0], [INF, INF, 2.0], [1.0, 1.0, 1.0],
        [([1.0, -1.0, 0.0], "<", 1.0), ([0.0, 1.0, 0.0], "<", 3.0)],
        [(1, [0, 2], [1.0, 2.0])]),
    # A free member bounded on both sides by its rows, negative at the optimum.
    "free member": (
        [-INF, 0.0], [INF, 5.0], [-1.0, 0.1],
        [([1.0, 0.0], ">", -2.5), ([1.0, 1.0], "<", 4.0)],
        [(1, [0, 1], [1.0, 2.0])]),
}


@pytest.mark.parametrize("name", ROW_BOUNDED_SOS)
def test_sos_members_bounded_by_their_rows_agree_with_gurobi(engine_model: Model, name: str) -> None:
    gp = pytest.importorskip("gurobipy")
    lb, ub, obj, rows, sets = ROW_BOUNDED_SOS[name]
    theirs = gp.Model(env=gp.Env(params={"OutputFlag": 0}))
    xs = theirs.addVars(len(lb), lb=lb, ub=ub, obj=obj)
    theirs.ModelSense = -1
    for coeffs, sense, rhs in rows:
        theirs.addLConstr(gp.quicksum(c * xs[j] for j, c in enumerate(coeffs)), sense, rhs)
    for sos_type, members, weights in sets:
        theirs.addSOS(sos_type, [xs[j] for j in members], weights)
    theirs.optimize()

    m = engine_model
    ok(m.add_vars(len(lb), lb=lb, ub=ub, obj=obj))
    ok(m.lib.GRBsetintattr(m.handle, b"ModelSense", -1))
    for coeffs, sense, rhs in rows:
        ok(m.add_constr(list(range(len(coeffs))), coeffs, sense, rhs))
    ok(add_sos(m, sets))
    assert m.optimize() == theirs.Status == 2
    assert m.dbl_attr("ObjVal") == pytest.approx(theirs.ObjVal, abs=1e-6)
    # The members' own bounds stay as they were.
    assert m.values("dbl", "UB") == ub


def test_a_non_convex_quadratic_objective_is_refused(engine_model: Model) -> None:
    m = engine_model
    ok(m.add_vars(2, lb=[-5.0, -5.0], ub=[5.0, 5.0]))
    ok(add_q(m, [(0, 0, 1.0), (1, 1, -1.0)]))
    assert m.lib.GRBoptimize(m.handle) == ERROR.NOT_SUPPORTED
    assert "non-convex" in error_message(m)
    assert m.int_attr("Status") == 1


@pytest.mark.parametrize("ext", ["lp", "mps"])
def test_model_files_are_not_written_without_what_they_cannot_hold(engine_model: Model, tmp_path: Path,
                                                                   ext: str) -> None:
    m = engine_model
    ok(m.add_vars(2, ub=[1.0, 1.0]))
    ok(add_sos(m, [(1, [0, 1], [1.0, 2.0])]))
    path = tmp_path / f"m.{ext}"
    assert m.lib.GRBwrite(m.handle, str(path).encode()) == ERROR.NOT_SUPPORTED
    assert "not supported" in error_message(m) and not path.exists()


# Every entry point pyoptinterface or python-mip resolves. The callback ones are
# tested with the engine's callback support.
CLIENT_ENTRY_POINTS = """
GRBaddconstr GRBaddgenconstrNL GRBaddqconstr GRBaddqpterms GRBaddsos GRBaddvar GRBcbcut GRBcbget GRBcblazy
GRBcbproceed GRBcbsetparam GRBcbsolution GRBchgcoeffs GRBcomputeIIS GRBconverttofixed GRBdelconstrs
GRBdelgenconstrs GRBdelq GRBdelqconstrs GRBdelsos GRBdelvars GRBemptyenv GRBfreeenv GRBfreemodel GRBgetattrinfo
GRBgetcharattrarray GRBgetcharattrelement GRBgetcoeff GRBgetconstrbyname GRBgetconstrs GRBgetdblattr
GRBgetdblattrarray GRBgetdblattrelement GRBgetdblattrlist GRBgetdblparam GRBgetenv GRBgeterrormsg GRBgetintattr
GRBgetintattrelement GRBgetintparam GRBgetparamtype GRBgetstrattr GRBgetstrattrelement GRBgetstrparam
GRBgetvarbyname GRBgetvars GRBloadenv GRBnewmodel GRBoptimize GRBread GRBreadmodel GRBreset GRBsetcallbackfunc
GRBsetcharattrarray GRBsetcharattrelement GRBsetcharattrlist GRBsetdblattr GRBsetdblattrarray
GRBsetdblattrelement GRBsetdblattrlist GRBsetdblparam GRBsetintattr GRBsetintattrelement GRBsetintparam
GRBsetlogcallbackfunc GRBsetobjectiven GRBsetstrattr GRBsetstrattrelement GRBsetstrparam GRBstartenv
GRBterminate GRBupdatemodel GRBversion GRBwrite
""".split()
CALLBACKS = {"GRBcbcut", "GRBcbget", "GRBcblazy", "GRBcbproceed", "GRBcbsetparam", "GRBcbsolution",
             "GRBsetcallbackfunc", "GRBsetlogcallbackfunc"}
# Entry points whose bad-handle answers are not a code: tested on their own.
NOT_A_CODE = {"GRBversion", "GRBgetenv", "GRBgeterrormsg", "GRBfreeenv", "GRBterminate", "GRBgetparamtype"}


def test_every_client_entry_point_is_exported_and_meets_bad_handles(lib: C.CDLL) -> None:
    from test_engine_robustness import env_calls, model_calls

    served = [name for name in CLIENT_ENTRY_POINTS if name not in CALLBACKS]
    assert [name for name in served if not hasattr(lib, name)] == []
    checked = set(model_calls(lib, None)) | set(env_calls(lib, None)) | NOT_A_CODE
    # Those that make an environment take no handle: a NULL out-pointer is their bad input.
    assert [name for name in served if name not in checked] == ["GRBemptyenv", "GRBloadenv"]
    assert lib.GRBemptyenv(None) == ERROR.NULL_ARGUMENT and lib.GRBloadenv(None, None) == ERROR.NULL_ARGUMENT


def test_converttofixed_drops_sos_sets_and_fixes_members_at_zero(engine_model: Model) -> None:
    # Gurobi: the set goes, the members at 0 are fixed there, the one in use keeps its bounds.
    m = engine_model
    ok(m.add_vars(3, ub=[1.0, 2.0, 3.0], obj=[1.0, 1.0, 1.0]))
    ok(m.lib.GRBsetintattr(m.handle, b"ModelSense", -1))
    ok(add_sos(m, [(1, [0, 1, 2], [1.0, 2.0, 3.0])]))
    assert m.optimize() == 2
    ok(m.lib.GRBconverttofixed(m.handle))
    assert (m.int_attr("NumSOS"), m.int_attr("IsMIP")) == (0, 0)
    assert (m.values("dbl", "LB"), m.values("dbl", "UB")) == ([0.0, 0.0, 0.0], [0.0, 0.0, 3.0])
