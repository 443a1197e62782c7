"""get_attr, get_var_attr and get_constr_attr on the fake solver: the calls
they make, what they hand back, and every refusal, each before any read."""

from __future__ import annotations

import math

import numpy as np
import pytest

from solver_contract import ERROR
from velarix_helpers import IndexLike


def reads(fake):
    """The recorded reads of values: the attribute lookups and error words left out."""
    return [c for c in fake.calls()
            if c["fn"].startswith("GRBget") and c["fn"] not in ("GRBgetattrinfo", "GRBgeterrormsg", "GRBgetenv")]


@pytest.fixture
def model3(model, fake):
    """Three variables and two rows; X set for variables 0 and 2, Pi for row 1."""
    model.add_variables(3)
    model.add_constraint([0, 1], [1.0, 1.0], 0.0, "<", 4.0)
    model.add_constraint([2], [1.0], 0.0, ">", 1.0)
    fake.set_dbl_attr_element("X", 0, 1.5)
    fake.set_dbl_attr_element("X", 2, -2.0)
    fake.set_dbl_attr_element("Pi", 1, 0.25)
    fake.set_dbl_attr_element("IISLB", 1, 1.0)
    fake.set_dbl_attr_element("VType", 1, float(ord("B")))
    fake.clear_log()
    return model


@pytest.mark.parametrize("name, set_value, expected", [
    ("Status", lambda f: f.set_int_attr("Status", 2), 2),
    ("ObjVal", lambda f: f.set_dbl_attr("ObjVal", 3.5), 3.5),
    ("objval", lambda f: f.set_dbl_attr("objval", 3.5), 3.5),  # the solver matches names, not the module
    ("ModelName", lambda f: None, ""),
    ("ObjBound", lambda f: None, None),  # 10005: no value now
])
def test_get_attr_returns_the_solver_value_by_type(model, fake, name, set_value, expected):
    set_value(fake)
    value = model.get_attr(name)
    assert value == expected and type(value) is type(expected)
    assert [c["fn"] for c in fake.calls()][0] == "GRBgetattrinfo"


@pytest.mark.parametrize("name, error, words", [
    ("Nonsense", ValueError, "argument 'name': the solver has no attribute named \"Nonsense\""),
    ("X", ValueError, "argument 'name': \"X\" is a variable attribute: read it with get_var_attr()"),
    ("Pi", ValueError, "\"Pi\" is a linear constraint attribute: read it with get_constr_attr()"),
    ("SOSType", ValueError, "an attribute of elements that this module does not read"),
    ("a\0b", ValueError, "argument 'name': interior NUL character at position 1"),
    (3, TypeError, "argument 'name': 'int' object cannot be cast as 'str'"),
])
def test_get_attr_refusals_name_the_attribute_and_read_nothing(model, fake, name, error, words):
    with pytest.raises(error) as caught:
        model.get_attr(name)
    assert words in str(caught.value)
    assert not [c for c in fake.calls() if c["fn"] in ("GRBgetintattr", "GRBgetdblattr", "GRBgetstrattr")]


def test_get_attr_reports_other_solver_codes_with_the_library_words(model, fake):
    fake.set_result("GRBgetattrinfo", ERROR.INVALID_ARGUMENT)
    with pytest.raises(RuntimeError) as caught:
        model.get_attr("Status")
    assert str(caught.value) == (
        'cannot read attribute "Status": solver error 10003: GRBgetattrinfo failed with code 10003')


def test_all_variables_are_read_in_one_array_call(model3, fake):
    assert model3.get_var_attr("X") == [1.5, 0.0, -2.0]
    assert reads(fake) == [{"fn": "GRBgetdblattrarray", "model": 1, "attrname": "X", "first": 0, "len": 3,
                            "result": 0}]


@pytest.mark.parametrize("ids", [[2, 0, 2], (2, 0, 2), np.array([2, 0, 2]), np.array([2, 0, 2], dtype=np.int32),
                                 [IndexLike(2), 0, True * 2]])
def test_listed_variables_are_read_in_one_list_call_in_their_order(model3, fake, ids):
    assert model3.get_var_attr("X", ids) == [-2.0, 1.5, -2.0]
    assert [(c["fn"], c["ind"]) for c in reads(fake)] == [("GRBgetdblattrlist", [2, 0, 2])]


@pytest.mark.parametrize("name, ids, expected, fn", [
    ("IISLB", None, [0, 1, 0], "GRBgetintattrarray"),
    ("IISLB", [1], [1], "GRBgetintattrlist"),
    ("VType", None, ["\0", "B", "\0"], "GRBgetcharattrarray"),
    ("VType", [1], ["B"], "GRBgetcharattrlist"),
    ("VarName", None, ["VarName0", "VarName1", "VarName2"], "GRBgetstrattrarray"),
    ("varname", range(1, 3), ["VarName1", "VarName2"], "GRBgetstrattrlist"),
])
def test_each_attribute_type_comes_back_as_its_python_type(model3, fake, name, ids, expected, fn):
    assert model3.get_var_attr(name, ids) == expected
    assert [c["fn"] for c in reads(fake)] == [fn]


def test_constraint_attributes_are_read_by_constraint_index(model3, fake):
    assert model3.get_constr_attr("Pi") == [0.0, 0.25]
    assert model3.get_constr_attr("Pi", [1]) == [0.25]
    assert model3.get_constr_attr("ConstrName", ids=[1, 0]) == ["ConstrName1", "ConstrName0"]


def test_an_empty_read_asks_the_solver_for_no_values(model, fake):
    assert model.get_var_attr("X") == []
    model.add_variables(2)
    assert model.get_var_attr("X", []) == []
    assert reads(fake) == []


@pytest.mark.parametrize("ids", [None, [2, 0]])
def test_out_is_filled_in_place_and_returned(model3, fake, ids):
    out = np.full(3 if ids is None else 2, 7.0)
    assert model3.get_var_attr("X", ids, out) is out
    assert out.tolist() == ([1.5, 0.0, -2.0] if ids is None else [-2.0, 1.5])
    assert len(reads(fake)) == 1


def test_out_takes_integer_attributes_as_floats(model3):
    out = np.zeros(3)
    model3.get_var_attr("IISLB", out=out)
    assert out.tolist() == [0.0, 1.0, 0.0]


def read_only_array():
    out = np.zeros(3)
    out.flags.writeable = False
    return out


@pytest.mark.parametrize("call, error, words", [
    (lambda m: m.get_var_attr("X", out=np.zeros(2)), ValueError,
     "argument 'out': holds 2 entries but the read covers 3"),
    (lambda m: m.get_var_attr("X", [0], out=np.zeros(3)), ValueError, "holds 3 entries but the read covers 1"),
    (lambda m: m.get_var_attr("X", out=np.zeros(3, dtype=np.float32)), TypeError,
     "argument 'out': 'ndarray' object cannot be cast as 'writable one-dimensional float64 array'"),
    (lambda m: m.get_var_attr("X", out=np.zeros((3, 1))), TypeError, "argument 'out'"),
    (lambda m: m.get_var_attr("X", out=np.zeros(6)[::2]), TypeError, "argument 'out'"),
    (lambda m: m.get_var_attr("X", out=read_only_array()), TypeError, "argument 'out'"),
    (lambda m: m.get_var_attr("X", out=[0.0] * 3), TypeError, "argument 'out'"),
    (lambda m: m.get_var_attr("VarName", out=np.zeros(3)), TypeError,
     "argument 'out': \"VarName\" is not numeric and cannot fill a float64 array"),
    (lambda m: m.get_var_attr("X", [0, 3]), ValueError,
     "argument 'ids': variable id 3 names no variable of this model (it has 3)"),
    (lambda m: m.get_constr_attr("Pi", np.array([2])), ValueError,
     "argument 'ids': constraint index 2 names no constraint of this model (it has 2)"),
    (lambda m: m.get_var_attr("X", [-1]), OverflowError, ""),
    (lambda m: m.get_var_attr("X", [0.5]), TypeError, "argument 'ids'"),
    (lambda m: m.get_var_attr("X", "01"), TypeError, "argument 'ids'"),
    (lambda m: m.get_var_attr("Pi"), ValueError, "read it with get_constr_attr()"),
    (lambda m: m.get_constr_attr("LB"), ValueError, "read it with get_var_attr()"),
    (lambda m: m.get_var_attr("Status"), ValueError, "read it with get_attr()"),
    (lambda m: m.get_var_attr("Nonsense"), ValueError, "no attribute named \"Nonsense\""),
])
def test_bulk_read_refusals_come_before_any_read(model3, fake, call, error, words):
    with pytest.raises(error) as caught:
        call(model3)
    assert words in str(caught.value)
    assert reads(fake) == []


def test_a_value_the_solver_lacks_is_an_error_in_words(model3, fake):
    with pytest.raises(RuntimeError) as caught:
        model3.get_var_attr("RC", [0])
    assert str(caught.value) == (
        'cannot read attribute "RC": solver error 10005: GRBgetdblattrlist failed with code 10005')


def test_a_failed_read_leaves_out_untouched(model3, fake):
    fake.set_result("GRBgetdblattrarray", ERROR.INDEX_OUT_OF_RANGE)
    out = np.full(3, 7.0)
    with pytest.raises(RuntimeError, match="solver error 10006"):
        model3.get_var_attr("X", out=out)
    assert out.tolist() == [7.0, 7.0, 7.0]


def test_reads_take_shared_access(model3):
    class Reader:
        def __index__(self):
            # A read inside a read's conversion is allowed; a change is not.
            assert model3.get_var_attr("X", [0]) == [1.5]
            with pytest.raises(RuntimeError, match="Already mutably borrowed|Already borrowed"):
                model3.add_variable()
            return 0

    assert model3.get_var_attr("X", [Reader()]) == [1.5]


def test_repeated_values_come_back_bit_for_bit(model3, fake):
    for index, value in enumerate([-0.0, 0.0, 0.0]):
        fake.set_dbl_attr_element("Obj", index, value)
    values = model3.get_var_attr("Obj")
    assert [math.copysign(1.0, value) for value in values] == [-1.0, 1.0, 1.0]
    fake.set_dbl_attr_element("Obj", 1, float("nan"))
    values = model3.get_var_attr("Obj")
    assert values[0] == 0.0 and math.isnan(values[1]) and values[2] == 0.0
