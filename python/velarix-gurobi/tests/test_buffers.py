"""Contiguous buffers (numpy arrays, array.array, memoryview) in place of lists.

A buffer of a matching type is read in one copy; anything else is read element
by element. Either way the call must do exactly what the same call with lists
does: the same solver calls, the same result, the same exception and message.
"""

from __future__ import annotations

import array

import pytest

np = pytest.importorskip("numpy")

import velarix_gurobi  # noqa: E402

VARIABLES = 8


def outcome(fake, fake_path: str, method: str, *args, **kwargs):
    """What one call does on a fresh model with VARIABLES variables: its result and
    solver calls, or its exception type and message."""
    model = velarix_gurobi.Model(dll_path=fake_path)
    model.add_variables(VARIABLES)
    fake.clear_log()
    try:
        result = getattr(model, method)(*args, **kwargs)
    except Exception as error:  # noqa: BLE001 - the exception is what is compared
        return ("raised", type(error), str(error), solver_calls(fake))
    return ("returned", result, solver_calls(fake))


def solver_calls(fake):
    """The logged calls without the model handle, which differs from model to model."""
    return [{key: value for key, value in call.items() if key != "model"} for call in fake.calls()]


def as_lists(value):
    """The same values in lists, which are always read element by element: numpy
    arrays become lists of their own scalars, so messages name the same types."""
    if isinstance(value, np.ndarray):
        return [as_lists(item) for item in value] if value.ndim > 1 else list(value)
    if isinstance(value, (array.array, memoryview)):
        return value.tolist()
    if isinstance(value, list):
        return [as_lists(item) for item in value]
    return value


def assert_same_as_lists(fake, fake_path, method, *args, **kwargs):
    with_buffers = outcome(fake, fake_path, method, *args, **kwargs)
    with_lists = outcome(fake, fake_path, method, *map(as_lists, args),
                         **{key: as_lists(value) for key, value in kwargs.items()})
    assert with_buffers == with_lists
    return with_buffers


ROWS = np.array([[0, 1, 2], [3, 4, 5], [7, 6, 0]])
COEFFS = np.array([[1.0, -2.0, 0.5], [2.0, 0.0, -1.5], [1e30, -0.0, 3.0]])


def constraint_batch(fs_vars=ROWS, fs_coeffs=COEFFS, fs_consts=np.array([0.0, 1.0, -2.5]),
                     rhss=np.array([1.0, 2.0, 3.0])):
    return dict(fs_vars=fs_vars, fs_coeffs=fs_coeffs, fs_consts=fs_consts, senses=["<", ">", "="], rhss=rhss)


# Every form of id and coefficient arrays, read whole or element by element.
@pytest.mark.parametrize("fs_vars", [
    ROWS, ROWS.astype(np.int32), ROWS.astype(np.int16), ROWS.astype(np.uint64), ROWS.astype(np.float64),
    np.asfortranarray(ROWS), ROWS[:, ::-1], list(ROWS), [array.array("q", row) for row in ROWS.tolist()],
    memoryview(ROWS.astype(np.int64)),
], ids=["int64", "int32", "int16", "uint64", "float64", "fortran", "strided", "list-of-arrays", "array.array",
        "memoryview"])
@pytest.mark.parametrize("fs_coeffs", [
    COEFFS, COEFFS.astype(np.float32), np.asfortranarray(COEFFS), list(COEFFS),
], ids=["float64", "float32", "fortran", "list-of-arrays"])
def test_constraint_batches_from_arrays_make_the_same_rows(fake, fake_path, fs_vars, fs_coeffs):
    result = assert_same_as_lists(fake, fake_path, "add_constraints", **constraint_batch(fs_vars, fs_coeffs))
    if np.asarray(fs_vars).dtype.kind == "f":
        assert result[:2] == ("raised", TypeError)  # ids must be integers, in arrays as in lists
        return
    kind, indices, calls = result
    assert indices == [0, 1, 2]
    assert [row["cind"] for row in calls] == np.asarray(fs_vars).tolist()
    assert [row["cval"] for row in calls] == np.asarray(fs_coeffs, dtype=float).tolist()


@pytest.mark.parametrize("name, make", [
    ("float64", lambda v: np.array(v, dtype=np.float64)),
    ("array d", lambda v: array.array("d", v)),
    ("memoryview", lambda v: memoryview(array.array("d", v))),
    ("bytes-like", lambda v: memoryview(np.array(v, dtype=float).tobytes()).cast("d")),
    ("float32", lambda v: np.array(v, dtype=np.float32)),
    ("int64", lambda v: np.array(v, dtype=np.int64)),
    ("bool", lambda v: np.array(v, dtype=bool)),
    ("strided", lambda v: np.repeat(np.array(v, dtype=np.float64), 2)[::2]),
    ("big-endian", lambda v: np.array(v, dtype=">f8")),
])
def test_bounds_from_buffers_reach_the_solver_as_from_lists(fake, fake_path, name, make):
    lbs = make([0, 1, 0, 1, -1, 0])
    ubs = make([2, 1, 1, 4, 0, 3])
    kind, result, calls = assert_same_as_lists(fake, fake_path, "add_variables", 5, lbs=lbs, ubs=ubs)
    assert result == [8, 9, 10, 11, 12]
    (call,) = calls
    assert call["lb"] == [float(v) for v in list(lbs)[:5]]


def test_one_function_from_arrays(fake, fake_path):
    ids, coeffs = np.array([3, 0, 7], dtype=np.int32), np.array([1.5, -2.0, 4.0])
    _, _, (row,) = assert_same_as_lists(fake, fake_path, "add_constraint", ids, coeffs, 0.5, "<", 2.0)
    assert (row["cind"], row["cval"], row["rhs"]) == ([3, 0, 7], [1.5, -2.0, 4.0], 1.5)
    _, _, calls = assert_same_as_lists(fake, fake_path, "set_objective", ids.astype(np.int64), coeffs, 1.0, 1)
    assert calls


def test_empty_arrays_add_nothing(fake, fake_path):
    empty_rows = np.zeros((0, 3), dtype=np.int64)
    kind, result, calls = outcome(fake, fake_path, "add_constraints", empty_rows, np.zeros((0, 3)), np.zeros(0), [],
                                  np.zeros(0))
    assert (kind, result, calls) == ("returned", [], [])
    # Rows without terms: a 2-D array with no columns.
    kind, result, calls = outcome(fake, fake_path, "add_constraints", np.zeros((2, 0), dtype=np.int64),
                                  np.zeros((2, 0)), np.zeros(2), ["<", ">"], np.ones(2))
    assert result == [0, 1] and [row["numnz"] for row in calls] == [0, 0]


# Refusals: the array and the list give the same exception and message.
@pytest.mark.parametrize("method, args, error", [
    ("add_constraints", constraint_batch(np.array([[0, -1, 2], [1, 2, 3], [0, 0, 0]])), OverflowError),
    ("add_constraints", constraint_batch(np.array([[0, 1, 2], [1, 2, 3], [0, 0, -5]], dtype=np.int32)), OverflowError),
    ("add_constraints", constraint_batch(np.array([[0, 1, 2], [1, 2, 3], [0, 0, VARIABLES]])), ValueError),
    ("add_constraints", constraint_batch(fs_coeffs=COEFFS[:, :2]), ValueError),
    ("add_constraints", constraint_batch(fs_coeffs=COEFFS[:2]), ValueError),
    ("add_constraints", constraint_batch(fs_coeffs=np.vstack([COEFFS, COEFFS])), ValueError),
    ("add_constraints", constraint_batch(fs_consts=np.zeros(2)), ValueError),
    ("add_constraints", constraint_batch(rhss=np.zeros(4)), ValueError),
    ("add_constraints", constraint_batch(ROWS.astype(np.float64)), TypeError),
    ("add_constraints", constraint_batch(ROWS[0]), TypeError),
    ("add_constraints", constraint_batch(fs_coeffs=COEFFS.ravel()), TypeError),
    ("add_variables", dict(n=4, lbs=np.zeros(3)), ValueError),
    ("add_constraint", dict(vars=np.array([0, -3]), coeffs=np.ones(2), constant=0.0, sense="<", rhs=1.0),
     OverflowError),
    ("set_objective", dict(vars=np.array([2**40], dtype=np.int64), coeffs=np.ones(1), constant=0.0, sense=1),
     ValueError),
])
def test_refusals_from_arrays_match_the_lists(fake, fake_path, method, args, error):
    kind, raised, message, calls = assert_same_as_lists(fake, fake_path, method, **args)
    assert (kind, raised, calls) == ("raised", error, [])
    assert message


# Senses as arrays of one-character strings: read whole, or element by element.
@pytest.mark.parametrize("senses", [
    np.array(["<", ">", "="]), np.array(["<", ">", "="]).astype(">U1"), np.array(["=", ">", "<"])[::-1],
    np.array(["<", ">", "="], dtype="U2"), np.array(["<", "x", "="]), np.array(["<", "", "="]),
    np.array([b"<", b">", b"="]), np.array(["<", ">"]),
    np.array(["<", ">", "=", "<"]),
], ids=["U1", "swapped", "strided", "U2", "invalid", "empty", "bytes", "short", "long"])
def test_senses_from_arrays_do_what_their_lists_do(fake, fake_path, senses):
    result = assert_same_as_lists(fake, fake_path, "add_constraints", **{**constraint_batch(), "senses": senses})
    if result[0] == "returned":
        assert [row["sense"] for row in result[2]] == [str(s) for s in senses]


# Variable types as arrays of one-character strings, the same way.
@pytest.mark.parametrize("vtypes", [
    np.array(["C", "I", "B"]), np.array(["C", "I", "B"]).astype(">U1"), np.array(["B", "I", "C"])[::-1],
    np.array(["C", "I", "B"], dtype="U2"), np.array(["C", "", "B"]), np.array([b"C", b"I", b"B"]),
    np.array(["C", "I"]), np.array(["C", "I", "B", "S"]),
], ids=["U1", "swapped", "strided", "U2", "empty", "bytes", "short", "long"])
def test_variable_types_from_arrays_do_what_their_lists_do(fake, fake_path, vtypes):
    result = assert_same_as_lists(fake, fake_path, "add_variables", 3, vtypes=vtypes)
    if result[0] == "returned":
        assert result[2][0]["vtype"] == [ord(str(t)) for t in vtypes[:3]]


# Constants move to the right-hand side, whichever form either list takes.
@pytest.mark.parametrize("fs_consts, rhss", [
    (np.array([0.0, 1.0, -2.5]), np.array([1.0, 2.0, 3.0])),
    ([0.0, 1.0, -2.5], np.array([1.0, 2.0, 3.0])),
    (np.array([0.0, 1.0, -2.5]), (1.0, 2.0, 3.0)),
    (np.array([-0.0, 0.0, 4.0]), array.array("d", [5.0, -1.0, 4.0])),
])
def test_right_hand_sides_take_the_constants(fake, fake_path, fs_consts, rhss):
    kind, indices, calls = assert_same_as_lists(fake, fake_path, "add_constraints",
                                                **constraint_batch(fs_consts=fs_consts, rhss=rhss))
    assert [row["rhs"] for row in calls] == [r - c for r, c in zip(rhss, fs_consts)]


# Wide ids past the model's columns (past a C int, too) are refused by value, after every
# other argument has been read.
@pytest.mark.parametrize("ids, senses, error", [
    (np.array([[0, 1, 2], [2**40, 1, 0], [0, 0, 0]]), ["<", ">", "="], "variable id 1099511627776"),
    (np.array([[0, 1, 2], [VARIABLES, 1, 0], [9, 0, 0]]), ["<", ">", "="], f"variable id {VARIABLES} "),
    (np.array([[0, 1, 2], [2**40, 1, 0], [0, 0, 0]]), ["<", "?", "="],
     "argument 'senses': row 1 is '?'; accepted are '<', '=' and '>'"),
])
def test_unknown_ids_are_refused_after_the_other_arguments(fake, fake_path, ids, senses, error):
    kind, raised, message, calls = assert_same_as_lists(fake, fake_path, "add_constraints",
                                                        **{**constraint_batch(ids), "senses": senses})
    assert (kind, raised, calls) == ("raised", ValueError, []) and error in message


def test_a_buffer_changed_by_a_later_conversion_is_read_as_it_was(fake, fake_path, model):
    """The copy is taken when the argument is converted, before later arguments run Python code."""
    model.add_variables(4)
    ids = np.array([[0, 1]])

    class Sneaky:
        def __float__(self):
            ids[0, 0] = 3
            return 1.0

    fake.clear_log()
    model.add_constraints(ids, np.ones((1, 2)), [Sneaky()], ["<"], [0.0])
    assert fake.calls("GRBaddconstr")[0]["cind"] == [0, 1]


@pytest.mark.parametrize("method, args, argument", [
    ("add_constraints", constraint_batch(rhss=np.ones((3, 1))), "rhss"),
    ("add_variables", dict(n=2, ubs=np.zeros((2, 2))), "ubs"),
])
def test_a_2d_array_where_reals_are_expected_fails_on_its_first_row(fake, fake_path, method, args, argument):
    """Read element by element, as before: each row is an array that is no float."""
    with pytest.raises(TypeError) as numpy_refusal:
        float(args[argument][0])
    kind, raised, message, calls = outcome(fake, fake_path, method, **args)
    assert (kind, raised, message, calls) == ("raised", TypeError, f"argument '{argument}': {numpy_refusal.value}", [])


hypothesis = pytest.importorskip("hypothesis")
from hypothesis import HealthCheck, given, settings  # noqa: E402
from hypothesis import strategies as st  # noqa: E402
from hypothesis.extra import numpy as hnp  # noqa: E402


def laid_out(draw, array):
    """The array as given, reversed (strided), or Fortran-ordered."""
    layout = draw(st.sampled_from(["c", "strided", "fortran"]))
    if layout == "strided":
        return array[::-1]
    return np.asfortranarray(array) if layout == "fortran" else array


@st.composite
def id_and_coefficient_arrays(draw):
    rows, columns = draw(st.integers(0, 4)), draw(st.integers(0, 3))
    dtype = draw(st.sampled_from([np.int32, np.int64, np.int16, np.uint32]))
    lowest = 0 if dtype == np.uint32 else -2
    ids = draw(hnp.arrays(dtype, (rows, columns), elements=st.integers(lowest, VARIABLES + 1)))
    coeff_columns = draw(st.sampled_from([columns, columns + 1]))
    coeffs = draw(hnp.arrays(draw(st.sampled_from([np.float64, np.float32])), (rows, coeff_columns),
                             elements=st.floats(-1e6, 1e6, width=32)))
    return laid_out(draw, ids), laid_out(draw, coeffs)


@settings(max_examples=100, deadline=None, suppress_health_check=[HealthCheck.function_scoped_fixture])
@given(arrays=id_and_coefficient_arrays())
def test_any_array_batch_does_what_its_lists_do(fake, fake_path, arrays):
    ids, coeffs = arrays
    rows = len(ids)
    assert_same_as_lists(fake, fake_path, "add_constraints", ids, coeffs, np.zeros(rows), ["<"] * rows,
                         np.ones(rows))
