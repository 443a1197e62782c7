"""Model input handled as Gurobi handles it: merged duplicates, refused NaN and
infinite values, type letters, bound storage, names, and all-or-nothing calls."""

import ctypes as C

import pytest
from engine_driver import INF, Model, ok
from solver_contract import ERROR


def solve_max_x(engine_model: Model, ind: list[int], val: list[float], rhs: float) -> float:
    """max x0 subject to one row sum(val * x[ind]) <= rhs, x in [0, 10]."""
    ok(engine_model.add_vars(2, ub=[10, 10]))
    engine_model.set_objective([1, 0], sense=-1)
    ok(engine_model.add_constr(ind, val, "<", rhs))
    assert engine_model.optimize() == 2
    return engine_model.element("X", 0)


@pytest.mark.parametrize(
    ("ind", "val", "x0", "nonzeros"),
    [
        ([0, 0], [1.0, 2.0], 2.0, 1),  # x + 2x <= 6 is 3x <= 6
        ([0, 1, 0], [1.0, 1.0, -1.0], 10.0, 1),  # x - x leaves x free up to its bound
        ([0, 0, 1, 0], [2.0, -1.0, 1.0, 2.0], 2.0, 2),  # 3x + y <= 6
        ([0, 1], [1.0, 0.0], 6.0, 1),  # a zero coefficient is dropped
        ([0, 1] * 10, [0.5] * 20, 1.2, 2),  # a long row: 5x + 5y <= 6
    ],
)
def test_a_column_named_twice_is_summed(engine_model: Model, ind: list[int], val: list[float], x0: float, nonzeros: int) -> None:
    assert solve_max_x(engine_model, ind, val, 6.0) == pytest.approx(x0)
    assert engine_model.int_attr("NumNZs") == nonzeros


def test_long_rows_of_distinct_columns_stay_as_given(engine_model: Model) -> None:
    # Rows too long to check pair by pair are checked with per-column marks,
    # which must be left clear for the rows after them.
    n = 20
    ok(engine_model.add_vars(n, ub=[10] * n))
    engine_model.set_objective([1.0] * n, sense=-1)
    ok(engine_model.add_constr(list(range(n)), [1.0] * n, "<", 5.0))
    ok(engine_model.add_constr(list(reversed(range(n))), [float(j + 1) for j in range(n)], "<", 210.0))
    ok(engine_model.add_constr([0, 1], [1.0, 1.0], "<", 2.0))
    assert engine_model.optimize() == 2
    assert engine_model.int_attr("NumNZs") == 2 * n + 2
    assert engine_model.dbl_attr("ObjVal") == pytest.approx(5.0)


@pytest.mark.parametrize(
    ("ind", "val", "sense", "rhs"),
    [
        ([0], [float("nan")], "<", 1.0),
        ([0], [INF], "<", 1.0),
        ([0], [-INF], ">", 1.0),
        ([0], [1.0], "<", float("nan")),
        ([0], [1.0], "!", 1.0),
    ],
)
def test_refused_rows_add_nothing(engine_model: Model, ind: list[int], val: list[float], sense: str, rhs: float) -> None:
    ok(engine_model.add_vars(1))
    ok(engine_model.add_constr([0], [1.0], "<", 1.0))
    assert engine_model.add_constr(ind, val, sense, rhs) == ERROR.INVALID_ARGUMENT
    engine_model.update()
    assert engine_model.int_attr("NumConstrs") == 1 and engine_model.int_attr("NumNZs") == 1


@pytest.mark.parametrize(
    ("sense", "rhs", "status"),
    [(">", INF, 3), ("<", -INF, 3), ("=", INF, 3), ("<", INF, 2), ("<", 1e100, 2), (">", -1e100, 2)],
)
def test_infinite_right_hand_sides(engine_model: Model, sense: str, rhs: float, status: int) -> None:
    ok(engine_model.add_vars(1, ub=[5]))
    ok(engine_model.add_constr([0], [1.0], sense, rhs))
    assert engine_model.optimize() == status
    value = C.c_double()
    ok(engine_model.lib.GRBgetdblattrelement(engine_model.handle, b"RHS", 0, C.byref(value)))
    assert value.value == (INF if rhs > 0 else -INF)


@pytest.mark.parametrize(
    ("vtype", "lb", "ub", "stored"),
    [
        ("C", -1e20, 1e20, (-INF, INF)),
        ("C", -1e19, 1e19, (-1e19, 1e19)),
        ("C", 1e20, -1e20, (1e20, -1e20)),
        ("B", -1.0, 2.0, (0.0, 1.0)),
        ("B", 0.5, 0.7, (1.0, 0.0)),
        ("I", 1.5, 3.5, (2.0, 3.0)),
        ("I", 2.0000001, 2.9999999, (2.0, 3.0)),
        ("N", 1.5, 1e30, (2.0, INF)),
        ("i", -2.5, 2.5, (-2.0, 2.0)),  # lower case is accepted and stored upper case
    ],
)
def test_bounds_are_stored_as_gurobi_stores_them(engine_model: Model, vtype: str, lb: float, ub: float, stored: tuple[float, float]) -> None:
    ok(engine_model.add_vars(1, lb=[lb], ub=[ub], vtype=vtype))
    engine_model.update()
    assert (engine_model.element("LB", 0), engine_model.element("UB", 0)) == stored
    letter = C.create_string_buffer(1)
    ok(engine_model.lib.GRBgetcharattrelement(engine_model.handle, b"VType", 0, letter))
    assert letter.raw == vtype.upper().encode()


@pytest.mark.parametrize(
    "kwargs",
    [
        {"vtype": "CX"},
        {"vtype": "C\0"},
        {"lb": [0.0, float("nan")]},
        {"ub": [float("nan"), 1.0]},
        {"obj": [1.0, float("nan")]},
        {"names": ["ok", "x" * 256]},
    ],
)
def test_refused_columns_add_nothing(engine_model: Model, kwargs: dict[str, object]) -> None:
    assert engine_model.add_vars(2, **kwargs) == ERROR.INVALID_ARGUMENT  # type: ignore[arg-type]
    engine_model.update()
    assert engine_model.int_attr("NumVars") == 0


def test_names_up_to_255_characters(engine_model: Model) -> None:
    ok(engine_model.add_vars(1, names=["x" * 255]))
    ok(engine_model.add_constr([0], [1.0], "<", 1.0, name="c" * 255))
    assert engine_model.add_constr([0], [1.0], "<", 1.0, name="c" * 256) == ERROR.INVALID_ARGUMENT
    # The model's name too, when set as an attribute (GRBnewmodel's limit is tested with the value range).
    assert engine_model.lib.GRBsetstrattr(engine_model.handle, b"ModelName", b"m" * 256) == ERROR.INVALID_ARGUMENT
    ok(engine_model.lib.GRBsetstrattr(engine_model.handle, b"ModelName", b"m" * 255))
    engine_model.update()
    value = C.c_char_p()
    ok(engine_model.lib.GRBgetstrattr(engine_model.handle, b"ModelName", C.byref(value)))
    assert value.value == b"m" * 255


def test_lb_above_ub_is_accepted_and_infeasible(engine_model: Model) -> None:
    ok(engine_model.add_vars(1, lb=[3], ub=[1]))
    assert engine_model.optimize() == 3


def test_objective_values(engine_model: Model) -> None:
    ok(engine_model.add_vars(1, ub=[2]))
    assert engine_model.lib.GRBsetdblattrelement(engine_model.handle, b"Obj", 0, float("nan")) == ERROR.INVALID_ARGUMENT
    assert engine_model.lib.GRBsetdblattr(engine_model.handle, b"ObjCon", float("nan")) == ERROR.INVALID_ARGUMENT
    ok(engine_model.lib.GRBsetdblattr(engine_model.handle, b"ObjCon", INF))
    assert engine_model.dbl_attr("ObjCon") == 0.0  # an infinite constant is stored as 0
    engine_model.set_objective([3.0], sense=-1, constant=1.5)
    assert engine_model.optimize() == 2
    assert engine_model.dbl_attr("ObjVal") == 7.5


def test_addconstrs_is_all_or_nothing(engine_model: Model) -> None:
    lib = engine_model.lib
    ok(engine_model.add_vars(2, ub=[4, 4]))
    cbeg, cind, cval = (C.c_int * 2)(0, 2), (C.c_int * 3)(0, 1, 5), (C.c_double * 3)(1, 1, 1)
    rhs = (C.c_double * 2)(3, 1)
    assert lib.GRBaddconstrs(engine_model.handle, 2, 3, cbeg, cind, cval, b"<<", rhs, None) == ERROR.INDEX_OUT_OF_RANGE
    engine_model.update()
    assert engine_model.int_attr("NumConstrs") == 0
    cind[2] = 0
    ok(lib.GRBaddconstrs(engine_model.handle, 2, 3, cbeg, cind, cval, b"<>", rhs, None))
    engine_model.set_objective([1, 1], sense=-1)
    assert engine_model.optimize() == 2
    assert engine_model.int_attr("NumConstrs") == 2 and engine_model.dbl_attr("ObjVal") == pytest.approx(3.0)


def test_columns_with_coefficients_in_existing_rows(engine_model: Model) -> None:
    lib = engine_model.lib
    ok(engine_model.add_vars(1, ub=[10]))
    ok(engine_model.add_constr([0], [1.0], "<", 8.0))
    # y enters row 0 with 1 + 1 = 2 (a row named twice by one column is summed).
    vbeg, vind, vval = (C.c_int * 1)(0), (C.c_int * 2)(0, 0), (C.c_double * 2)(1.0, 1.0)
    ok(lib.GRBaddvars(engine_model.handle, 1, 2, vbeg, vind, vval, None, None, None, None, None))
    assert lib.GRBaddvar(engine_model.handle, 1, (C.c_int * 1)(7),
                         (C.c_double * 1)(1.0), 0.0, 0.0, 1.0, b"C", None) == ERROR.INDEX_OUT_OF_RANGE
    engine_model.set_objective([0, 1], sense=-1)
    assert engine_model.optimize() == 2
    assert engine_model.element("X", 1) == pytest.approx(4.0)


@pytest.mark.parametrize("first_update", [False, True])
def test_column_coefficients_in_flushed_and_pending_rows(engine_model: Model, first_update: bool) -> None:
    # Row 0 is flushed (or, without the update, reaches HiGHS with the columns
    # in one load); row 1 is pending. Column 2 enters row 0 twice (1 + 1) and
    # row 1 once; column 3 enters row 1 with 1 - 1, which leaves it out.
    lib = engine_model.lib
    ok(engine_model.add_vars(2, ub=[10, 10]))
    ok(engine_model.add_constr([0], [1.0], "<", 4.0))
    if first_update:
        engine_model.update()
    ok(engine_model.add_constr([1], [1.0], "<", 3.0))
    vbeg, vind = (C.c_int * 2)(0, 3), (C.c_int * 5)(0, 1, 0, 1, 1)
    vval = (C.c_double * 5)(1, 1, 1, 1, -1)
    ok(lib.GRBaddvars(engine_model.handle, 2, 5, vbeg, vind, vval, None, None, (C.c_double * 2)(10, 10), None, None))
    engine_model.set_objective([1, 1, 4, 1], sense=-1)
    assert engine_model.optimize() == 2
    assert engine_model.int_attr("NumNZs") == 4
    # Maximising x0 + x1 + 4 x2 + x3 with x0 + 2 x2 <= 4 and x1 + x2 <= 3: x2 = 2, x1 = 1, x3 = 10.
    assert engine_model.array("X", 4) == pytest.approx([0.0, 1.0, 2.0, 10.0])
