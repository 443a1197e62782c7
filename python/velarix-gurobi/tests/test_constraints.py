"""Adding linear constraints: one GRBaddconstr per row, every check before the first row."""

from __future__ import annotations

import math
import re

import numpy as np
import pytest
from solver_contract import ERROR


def rows(fake) -> list[dict]:
    return fake.calls("GRBaddconstr")


def next_index(model) -> int:
    """The index the next constraint gets (adds an empty row)."""
    return model.add_constraint([], [], 0.0, "<", 0.0)


def exactly(message: str) -> str:
    return "^" + re.escape(message) + "$"


@pytest.fixture
def model3(model, fake):
    """A model with variables 0, 1 and 2 and an empty log."""
    assert model.add_variables(3) == [0, 1, 2]
    fake.clear_log()
    return model


# --- add_constraint -------------------------------------------------------------


def test_add_constraint_moves_the_constant_to_the_right_hand_side(model2, fake):
    assert model2.add_constraint([0, 1], [2.0, -1.0], 2.5, "<", 10.0) == 0
    assert model2.add_constraint(vars=[1], coeffs=[1], constant=-1, sense=">", rhs=0) == 1

    first, second = rows(fake)
    assert fake.fns() == ["GRBaddconstr", "GRBaddconstr"]
    assert first["numnz"] == 2
    assert first["cind"] == [0, 1]
    assert first["cval"] == [2.0, -1.0]
    assert first["sense"] == "<"
    assert first["rhs"] == 7.5
    assert first["constrname"] == "c0"
    assert (second["cind"], second["cval"], second["sense"], second["rhs"], second["constrname"]) == (
        [1], [1.0], ">", 1.0, "c1"
    )


def test_default_row_names_count_across_every_number_of_digits(model2, fake):
    model2.add_constraint([0], [1.0], 0.0, "<", 1.0)
    model2.add_constraints([[0]] * 1000, [[1.0]] * 1000, [0.0] * 1000, ["<"] * 1000, [1.0] * 1000)
    assert [row["constrname"] for row in rows(fake)] == [f"c{i}" for i in range(1001)]


@pytest.mark.parametrize("rhs", [10.0, 0.1, -0.0, math.inf, -math.inf])
def test_zero_constant_leaves_the_right_hand_side_as_given(model2, fake, rhs):
    model2.add_constraint([0], [1.0], 0.0, "=", rhs)
    (row,) = rows(fake)
    assert row["sense"] == "="
    assert row["rhs"] == rhs
    assert math.copysign(1.0, row["rhs"]) == math.copysign(1.0, rhs)


def test_row_without_terms_and_repeated_variable(model2, fake):
    model2.add_constraint([], [], 1.0, ">", 3.0)
    model2.add_constraint([1, 0, 1], [1.0, 2.0, 3.0], 0.0, "<", 1.0)
    empty, repeated = rows(fake)
    assert empty["numnz"] == 0
    assert empty["rhs"] == 2.0
    # The solver sums a repeated variable's coefficients; the row reaches it summed,
    # the variable in the place of its first term.
    assert repeated["numnz"] == 2
    assert repeated["cind"] == [1, 0]
    assert repeated["cval"] == [4.0, 2.0]


def test_repeated_variables_are_merged_in_every_row(model3, fake):
    # Long rows take another path than short ones; a 2-D array another than lists.
    long_vars = [2, 0, 1] * 5
    long_coeffs = [float(k) for k in range(15)]
    assert model3.add_constraints([[0, 0], [1, 2, 1, 2], long_vars, []], [[1e308, -1e308], [1.0, 1.0, 1.0, -1.0], long_coeffs, []],
                                  [0.0] * 4, ["<"] * 4, [1.0] * 4) == [0, 1, 2, 3]
    assert model3.add_constraints(np.array([[0, 1, 0], [2, 2, 2]]), np.array([[1.0, 2.0, 3.0], [1.0, 1.0, 1.0]]),
                                  [0.0, 0.0], ["<", "<"], [1.0, 1.0]) == [4, 5]
    got = [(r["cind"], r["cval"]) for r in rows(fake)]
    assert got == [([0], [0.0]), ([1, 2], [2.0, 0.0]), ([2, 0, 1], [30.0, 35.0, 40.0]), ([], []),
                   ([0, 1], [4.0, 2.0]), ([2], [3.0])]


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda m: m.add_constraint([1, 0, 1], [1e308, 1.0, 1e308], 0.0, ">", 10.0),
         "argument 'coeffs': variable 1 is named by 2 terms, whose coefficients sum to inf; "
         "the solver takes finite coefficients only"),
        (lambda m: m.add_constraints([[0], [2, 2, 2]], [[1.0], [-1e308, -1e308, 1e308]], [0.0, 0.0], ["<", "="],
                                     [1.0, 1.0]),
         "argument 'fs_coeffs': row 1: variable 2 is named by 3 terms, whose coefficients sum to -inf; "
         "the solver takes finite coefficients only"),
        (lambda m: m.add_constraints(np.array([[1] * 12]), np.array([[1.7e307] * 12]), [0.0], ["<"], [1.0]),
         "argument 'fs_coeffs': row 0: variable 1 is named by 12 terms, whose coefficients sum to inf; "
         "the solver takes finite coefficients only"),
    ],
)
def test_repeated_variables_summing_past_the_largest_float_are_refused(model3, fake, call, message):
    with pytest.raises(ValueError, match=exactly(message)):
        call(model3)
    assert rows(fake) == []
    assert next_index(model3) == 0


def test_names_default_to_the_index_and_explicit_names_still_count(model2, fake):
    assert model2.add_constraints([[0]] * 5, [[1.0]] * 5, [0.0] * 5, ["<"] * 5, [1.0] * 5) == [0, 1, 2, 3, 4]
    assert model2.add_constraint([0], [1.0], 0.0, "<", 1.0) == 5
    assert model2.add_constraint([0], [1.0], 0.0, "<", 1.0, name="cap") == 6
    assert model2.add_constraint([0], [1.0], 0.0, "<", 1.0, None) == 7
    assert model2.add_constraints([[0], [1]], [[1.0], [1.0]], [0.0, 0.0], ["<", "<"], [1.0, 1.0], ["p", "q"]) == [8, 9]
    assert model2.add_constraints([[0]], [[1.0]], [0.0], ["="], [1.0]) == [10]
    assert [r["constrname"] for r in rows(fake)] == ["c0", "c1", "c2", "c3", "c4", "c5", "cap", "c7", "p", "q", "c10"]


@pytest.mark.parametrize(
    "sense, rhs, error, message",
    [
        ("<=", 1.0, ValueError, exactly("expected a string of length 1")),
        ("", 1.0, ValueError, exactly("expected a string of length 1")),
        ("E", 1.0, ValueError, exactly("Invalid sense character")),
        ("\u203c", 1.0, ValueError, exactly("Invalid sense character")),
        # "<" in its low byte: the sense must be checked as a character, not a byte.
        (chr(0x100 + ord("<")), 1.0, ValueError, exactly("Invalid sense character")),
        # The sense is converted before rhs, so its error wins.
        (5, "x", TypeError, exactly("argument 'sense': 'int' object cannot be cast as 'str'")),
        ("<", "x", TypeError, "^argument 'rhs': "),
    ],
)
def test_bad_sense_uses_no_index(model2, fake, sense, rhs, error, message):
    with pytest.raises(error, match=message):
        model2.add_constraint([0], [1.0], 0.0, sense, rhs)
    assert rows(fake) == []
    assert next_index(model2) == 0


@pytest.mark.parametrize(
    "args, error, message",
    [
        (
            ([0, 5], [1.0, 1.0], 0.0, "<", 1.0),
            ValueError,
            "argument 'vars': variable id 5 names no variable of this model (it has 2)",
        ),
        (
            ([2], [1.0], 0.0, "<", 1.0),
            ValueError,
            "argument 'vars': variable id 2 names no variable of this model (it has 2)",
        ),
        (([0, 1], [1.0], 0.0, "<", 1.0), ValueError, "argument 'coeffs': holds 1 entries but vars holds 2"),
        (([0], [1.0, 2.0], 0.0, "<", 1.0), ValueError, "argument 'coeffs': holds 2 entries but vars holds 1"),
        (
            ([0], [1.0], 0.0, "<", 1.0, "a\0b"),
            ValueError,
            "argument 'name': interior NUL character at position 1 in the text of bytes 97, 0, 98",
        ),
        (("ab", [1.0], 0.0, "<", 1.0), TypeError, "argument 'vars': a str cannot be converted into a list"),
        (
            ([0.0], [1.0], 0.0, "<", 1.0),
            TypeError,
            "argument 'vars': 'float' object cannot be interpreted as an integer",
        ),
        (([0], {1.0}, 0.0, "<", 1.0), TypeError, "argument 'coeffs': 'set' object cannot be cast as 'Sequence'"),
        (([0], [1.0], "0", "<", 1.0), TypeError, "argument 'constant': must be real number, not str"),
        (([0], [1.0], 0.0, "<", 1.0, b"n"), TypeError, "argument 'name': 'bytes' object cannot be cast as 'str'"),
        (([-1], [1.0], 0.0, "<", 1.0), OverflowError, None),
    ],
    ids=[
        "id-5", "id-2", "coeffs-short", "coeffs-long", "name-nul",
        "vars-str", "vars-float", "coeffs-set", "constant-str", "name-bytes", "vars-negative",
    ],
)
def test_add_constraint_refusals_use_no_index(model2, fake, args, error, message):
    with pytest.raises(error, match=None if message is None else exactly(message)):
        model2.add_constraint(*args)
    assert rows(fake) == []
    assert next_index(model2) == 0


# --- add_constraints ------------------------------------------------------------


def test_add_constraints_adds_rows_in_order(model2, fake):
    model2.add_constraint([0], [1.0], 0.0, "=", 0.0)
    fake.clear_log()

    assert model2.add_constraints([[0], [1]], [[1.0], [1.0]], [0.0, 0.0], ["<", ">"], [1.0, 2.0]) == [1, 2]
    assert model2.add_constraints([[0, 1], []], ([3.0, 4.0], ()), [1.0, -2.0], ("=", "<"), range(2)) == [3, 4]
    # An empty row may come with or without arrays: the solver reads none of them.
    assert [(r["cind"] or [], r["cval"] or [], r["sense"], r["rhs"], r["constrname"]) for r in rows(fake)] == [
        ([0], [1.0], "<", 1.0, "c1"),
        ([1], [1.0], ">", 2.0, "c2"),
        ([0, 1], [3.0, 4.0], "=", -1.0, "c3"),
        ([], [], "<", 3.0, "c4"),
    ]
    assert rows(fake)[3]["numnz"] == 0


@pytest.mark.parametrize("names", [None, []])
def test_no_rows_make_no_call(model2, fake, names):
    assert model2.add_constraints([], [], [], [], [], names) == []
    assert fake.calls() == []
    assert next_index(model2) == 0


def test_names_longer_than_the_rows_are_accepted(model2, fake):
    assert model2.add_constraints([[0]], [[1.0]], [0.0], ["<"], [1.0], ["only", "spare"]) == [0]
    assert [r["constrname"] for r in rows(fake)] == ["only"]


# Two good rows, broken in one place each.
GOOD = {
    "fs_vars": [[0], [0, 1]],
    "fs_coeffs": [[1.0], [1.0, 2.0]],
    "fs_consts": [0.0, 0.0],
    "senses": ["<", ">"],
    "rhss": [1.0, 2.0],
}


@pytest.mark.parametrize(
    "change, error, message",
    [
        # A bad last row: no row may reach the solver.
        (
            {"fs_vars": [[0], [1, 2]]},
            ValueError,
            "argument 'fs_vars': variable id 2 names no variable of this model (it has 2)",
        ),
        ({"senses": ["<", "x"]}, ValueError, "argument 'senses': row 1 is 'x'; accepted are '<', '=' and '>'"),
        ({"senses": "<>"}, TypeError, "argument 'senses': a str cannot be converted into a list"),
        ({"senses": ["<", "<="]}, ValueError, "expected a string of length 1"),
        (
            {"fs_coeffs": [[1.0], [1.0]]},
            ValueError,
            "argument 'fs_coeffs': entry 1 holds 1 coefficients but fs_vars[1] holds 2 variables",
        ),
        (
            {"fs_coeffs": [[1.0, 0.0], [1.0, 2.0]]},
            ValueError,
            "argument 'fs_coeffs': entry 0 holds 2 coefficients but fs_vars[0] holds 1 variables",
        ),
        ({"fs_coeffs": [[1.0]]}, ValueError, "argument 'fs_coeffs': holds 1 entries but fs_vars holds 2"),
        (
            {"fs_coeffs": [[1.0], [1.0, 2.0], [3.0]]},
            ValueError,
            "argument 'fs_coeffs': holds 3 entries but fs_vars holds 2",
        ),
        ({"fs_consts": [0.0]}, ValueError, "argument 'fs_consts': holds 1 entries but fs_vars holds 2"),
        ({"fs_consts": [0.0] * 3}, ValueError, "argument 'fs_consts': holds 3 entries but fs_vars holds 2"),
        ({"senses": ["<"]}, ValueError, "argument 'senses': holds 1 entries but fs_vars holds 2"),
        ({"senses": ["<"] * 3}, ValueError, "argument 'senses': holds 3 entries but fs_vars holds 2"),
        ({"rhss": []}, ValueError, "argument 'rhss': holds 0 entries but fs_vars holds 2"),
        ({"rhss": [1.0] * 3}, ValueError, "argument 'rhss': holds 3 entries but fs_vars holds 2"),
        ({"names": ["a"]}, ValueError, "argument 'names': holds 1 entries but 2 constraints are added"),
        (
            {"names": ["a", "b\0"]},
            ValueError,
            "argument 'names': interior NUL character at position 1 in the text of bytes 98, 0",
        ),
        (
            {"names": ["a", "b", "\0"]},
            ValueError,
            "argument 'names': interior NUL character at position 0 in the text of bytes 0",
        ),
        ({"names": ["a", 2]}, TypeError, "argument 'names': 'int' object cannot be cast as 'str'"),
        # Bytes, as the solver counts them: 128 two-byte letters are 256.
        ({"names": ["a" * 255, "é" * 128]}, ValueError,
         "argument 'names': entry 1 is 256 bytes long; the solver takes names of at most 255"),
        ({"fs_vars": [[0], 1]}, TypeError, "argument 'fs_vars': 'int' object cannot be cast as 'Sequence'"),
        ({"fs_coeffs": ([1.0], [1.0, "2"])}, TypeError, "argument 'fs_coeffs': must be real number, not str"),
        (
            {"rhss": (x for x in [1.0, 2.0])},
            TypeError,
            "argument 'rhss': 'generator' object cannot be cast as 'Sequence'",
        ),
    ],
    ids=lambda v: None if not isinstance(v, dict) else "-".join(v),
)
def test_add_constraints_refusals_add_no_row(model2, fake, change, error, message):
    model2.add_constraint([0], [1.0], 0.0, "<", 1.0)
    fake.clear_log()
    with pytest.raises(error, match=exactly(message)):
        model2.add_constraints(**{**GOOD, **change})
    assert rows(fake) == []
    assert next_index(model2) == 1


# --- the solver refusing a row ----------------------------------------------------


def test_solver_refusal_keeps_the_rows_before(model2, fake):
    model2.add_constraint([0], [1.0], 0.0, "<", 1.0)
    fake.clear_log()
    fake.set_result("GRBaddconstr", ERROR.INVALID_ARGUMENT, after=1)

    with pytest.raises(RuntimeError, match=exactly(
            "the solver refused a row (row 1 of the batch): error 10003, an invalid argument; "
            "row 0 of the batch was added, with index 1")):
        model2.add_constraints([[0], [1], [0, 1]], [[1.0], [2.0], [3.0, 4.0]], [0.0] * 3, ["<"] * 3, [1.0] * 3)
    # The third row is never tried once the second fails.
    assert [(r["cind"], r["constrname"], r["result"]) for r in rows(fake)] == [([0], "c1", 0), ([1], "c2",
                                                                                                ERROR.INVALID_ARGUMENT)]

    fake.set_result("GRBaddconstr", 0)
    fake.clear_log()
    assert model2.add_constraint([1], [1.0], 0.0, ">", 0.0) == 2
    assert rows(fake)[0]["constrname"] == "c2"


def test_solver_refusing_a_single_row_uses_no_index(model2, fake):
    fake.set_result("GRBaddconstr", ERROR.INVALID_ARGUMENT)
    with pytest.raises(RuntimeError, match=exactly("the solver refused the constraint: error 10003, an invalid argument")):
        model2.add_constraint([0], [1.0], 0.0, "<", 1.0)
    fake.set_result("GRBaddconstr", 0)
    assert next_index(model2) == 0


def test_rows_the_engine_once_took_and_then_failed_on_are_refused(engine_path):
    # Two finite coefficients of one variable whose sum is infinite: the engine
    # crashed on such a row at its next update, or refused every later update.
    import velarix_gurobi

    model = velarix_gurobi.Model(dll_path=engine_path)
    model.set_optimizer_attr("Silent", True)
    x = model.add_variable(ub=1.0)
    r = model.add_constraint([], [], 0.0, "=", 1.0)
    model.set_coefficients([r], [x], [2.0])
    model.update()
    for sense in (">", "="):
        with pytest.raises(ValueError, match="variable 0 is named by 2 terms, whose coefficients sum to inf"):
            model.add_constraint([x, x], [1e308, 1e308], 0.0, sense, 10.0)
    model.update()
    model.set_objective([x], [1.0], 0.0, 0)
    assert model.optimize() == 1
    assert model.get_var_value(x) == 0.5
    assert model.add_constraint([x, x], [1e308, -1e308], 0.0, "<", 1.0) == 1
    assert model.get_attr("NumConstrs") == 1  # not yet updated
    model.update()
    assert model.get_attr("NumConstrs") == 2
