"""Replacing the objective: a reset of every coefficient, the terms, the constant, the sense."""

from __future__ import annotations

import ctypes
import re

import pytest

from solver_contract import ERROR
from velarix_helpers import IndexLike

# What set_objective([0, 1], ...) calls, in order.
TWO_TERM_CALLS = [
    "GRBsetdblattrarray",
    "GRBsetdblattrelement",
    "GRBsetdblattrelement",
    "GRBsetdblattr",
    "GRBsetintattr",
]


def summary(fake) -> list[tuple]:
    """The objective calls as (entry point, attribute, element or first/len, value)."""
    out = []
    for call in fake.calls():
        fn = call["fn"]
        if fn == "GRBsetdblattrarray":
            out.append((fn, call["attrname"], call["first"], call["len"], call["newvalues"] or []))
        elif fn == "GRBsetdblattrelement":
            out.append((fn, call["attrname"], call["element"], call["newvalue"]))
        else:
            out.append((fn, call["attrname"], call["newvalue"]))
    return out


def test_set_objective_resets_then_sets_terms_constant_and_sense(model2, fake):
    assert model2.set_objective([0, 1], [3.0, 5.0], 4.0, 1) is None
    assert summary(fake) == [
        ("GRBsetdblattrarray", "Obj", 0, 2, [0.0, 0.0]),
        ("GRBsetdblattrelement", "Obj", 0, 3.0),
        ("GRBsetdblattrelement", "Obj", 1, 5.0),
        ("GRBsetdblattr", "ObjCon", 4.0),
        ("GRBsetintattr", "ModelSense", -1),
    ]


def test_reset_covers_every_variable_of_the_moment(model, fake):
    model.set_objective([], [], 0.0, 0)
    model.add_variables(3)
    fake.clear_log()
    model.set_objective(vars=[2], coeffs=[1], constant=0, sense=0)
    assert summary(fake) == [
        ("GRBsetdblattrarray", "Obj", 0, 3, [0.0, 0.0, 0.0]),
        ("GRBsetdblattrelement", "Obj", 2, 1.0),
        ("GRBsetdblattr", "ObjCon", 0.0),
        ("GRBsetintattr", "ModelSense", 1),
    ]


def test_model_without_variables_resets_nothing(model, fake):
    model.set_objective([], [], -2.5, 0)
    assert summary(fake) == [
        ("GRBsetdblattrarray", "Obj", 0, 0, []),
        ("GRBsetdblattr", "ObjCon", -2.5),
        ("GRBsetintattr", "ModelSense", 1),
    ]


def test_no_terms_make_no_element_calls(model2, fake):
    model2.set_objective([], [], 0.0, 1)
    assert fake.fns() == ["GRBsetdblattrarray", "GRBsetdblattr", "GRBsetintattr"]


def test_repeated_variable_is_set_twice_in_order(model2, fake):
    model2.set_objective([1, 0, 1], [2.0, 7.0, -1.0], 0.0, 0)
    # Each call replaces the coefficient, so the solver ends with the last one.
    assert [(c["element"], c["newvalue"]) for c in fake.calls("GRBsetdblattrelement")] == [
        (1, 2.0),
        (0, 7.0),
        (1, -1.0),
    ]


@pytest.mark.parametrize(
    "sense, model_sense",
    [(1, -1), (True, -1), (IndexLike(1), -1), (0, 1), (-1, 1), (2, 1), (False, 1), (2**31 - 1, 1), (-(2**31), 1)],
)
def test_only_sense_one_maximises(model2, fake, sense, model_sense):
    model2.set_objective([0], [1.0], 0.0, sense)
    (call,) = fake.calls("GRBsetintattr")
    assert (call["attrname"], call["newvalue"]) == ("ModelSense", model_sense)


@pytest.mark.parametrize(
    "args, error, message",
    [
        (([0], [1.0], 0.0, 1.0), TypeError, "^argument 'sense': "),
        (([0], [1.0], 0.0, "1"), TypeError, "^argument 'sense': "),
        (([0], [1.0], 0.0, 2**40), OverflowError, None),
        (([0], [1.0], 0.0, 2**31), OverflowError, None),
        (([0], [1.0], 0.0, -(2**31) - 1), OverflowError, None),
        (
            ([0, 2], [1.0, 1.0], 0.0, 1),
            ValueError,
            "^" + re.escape("argument 'vars': variable id 2 names no variable of this model (it has 2)") + "$",
        ),
        (([0, 1], [1.0], 0.0, 1), ValueError, "^argument 'coeffs': holds 1 entries but vars holds 2$"),
        (([0], [1.0, 2.0], 0.0, 1), ValueError, "^argument 'coeffs': holds 2 entries but vars holds 1$"),
        (([0], [1.0], None, 1), TypeError, "^argument 'constant': "),
        (({0}, [1.0], 0.0, 1), TypeError, "^argument 'vars': 'set' object cannot be cast as 'Sequence'$"),
    ],
    ids=[
        "sense-float", "sense-str", "sense-2**40", "sense-2**31", "sense-below-int32",
        "unknown-var", "coeffs-short", "coeffs-long", "constant-none", "vars-set",
    ],
)
def test_refusals_make_no_call(model2, fake, args, error, message):
    with pytest.raises(error, match=message):
        model2.set_objective(*args)
    assert fake.calls() == []


@pytest.mark.parametrize(
    "entry, attribute, calls_made",
    [
        ("GRBsetdblattrarray", "Obj", 1),
        ("GRBsetdblattrelement", "Obj", 2),
        ("GRBsetdblattr", "ObjCon", 4),
        ("GRBsetintattr", "ModelSense", 5),
    ],
)
def test_solver_refusal_names_code_and_attribute(model2, fake, entry, attribute, calls_made):
    fake.set_result(entry, ERROR.INVALID_ARGUMENT)
    message = f"the solver refused the objective's {attribute}: error 10003, an invalid argument"
    with pytest.raises(RuntimeError, match="^" + re.escape(message) + "$"):
        model2.set_objective([0, 1], [3.0, 5.0], 4.0, 1)
    # Nothing after the refused call is tried.
    assert fake.fns() == TWO_TERM_CALLS[:calls_made]
    assert fake.calls()[-1]["result"] == ERROR.INVALID_ARGUMENT


# The fake's attribute setters check indices as the real library does, so that a
# term sent past the model's end fails here as it would on the solver.
@pytest.mark.parametrize(
    "entry, attribute, first, length, code",
    [
        ("GRBsetdblattrelement", "Obj", 1, 1, 0),
        ("GRBsetdblattrelement", "Obj", 2, 1, ERROR.INDEX_OUT_OF_RANGE),
        ("GRBsetdblattrelement", "Obj", -1, 1, ERROR.INDEX_OUT_OF_RANGE),
        ("GRBsetdblattrelement", "RHS", 0, 1,
         ERROR.INDEX_OUT_OF_RANGE),  # row attributes count rows, of which there are none
        ("GRBsetdblattrelement", None, 0, 1, ERROR.NULL_ARGUMENT),
        ("GRBsetdblattrarray", "Obj", 0, 2, 0),
        ("GRBsetdblattrarray", "Obj", 2, 0, 0),
        ("GRBsetdblattrarray", "Obj", 1, 2, ERROR.INDEX_OUT_OF_RANGE),
        ("GRBsetdblattrarray", "Obj", -1, 1, ERROR.INDEX_OUT_OF_RANGE),
        ("GRBsetdblattrarray", "Obj", 0, -1, ERROR.INVALID_ARGUMENT),
        ("GRBsetdblattrarray", None, 0, 1, ERROR.NULL_ARGUMENT),
    ],
)
def test_fake_setters_check_indices(fake, entry, attribute, first, length, code):
    lib = fake._lib
    env, model = ctypes.c_void_p(), ctypes.c_void_p()
    assert lib.GRBloadenv(ctypes.byref(env), None) == 0
    assert lib.GRBstartenv(env) == 0
    assert lib.GRBnewmodel(env, ctypes.byref(model), b"m", 2, None, None, None, None, None) == 0
    name = attribute.encode() if attribute else None
    try:
        if entry == "GRBsetdblattrelement":
            result = lib.GRBsetdblattrelement(model, name, first, ctypes.c_double(5.0))
        else:
            values = (ctypes.c_double * 2)(5.0, 6.0)
            result = lib.GRBsetdblattrarray(model, name, first, length, values)
        assert result == code
    finally:
        lib.GRBfreemodel(model)
        lib.GRBfreeenv(env)
