"""set_var_attr, set_constr_attr, set_coefficients, remove_variables and
remove_constraints on the fake solver: the one call each makes, the solver
indices behind stable ids, and every refusal, each before any call."""

from __future__ import annotations

import math

import numpy as np
import pytest

import velarix_gurobi
from solver_contract import ERROR

CHANGES = ("GRBsetdblattrlist", "GRBsetcharattrlist", "GRBsetstrattrlist", "GRBchgcoeffs", "GRBdelvars",
           "GRBdelconstrs")


def changes(fake):
    return [c for c in fake.calls() if c["fn"] in CHANGES]


@pytest.fixture
def model4(model, fake):
    """Four variables and three rows, with an empty log."""
    model.add_variables(4)
    for row in range(3):
        model.add_constraint([row, row + 1], [1.0, 1.0], 0.0, "<", 4.0)
    fake.clear_log()
    return model


@pytest.mark.parametrize("call, fn, ind, values", [
    (lambda m: m.set_var_attr("LB", [3, 1], [-1.0, math.inf]), "GRBsetdblattrlist", [3, 1], [-1.0, math.inf]),
    (lambda m: m.set_var_attr("ub", np.array([0, 2]), np.array([5.0, 6.0])), "GRBsetdblattrlist", [0, 2],
     [5.0, 6.0]),
    (lambda m: m.set_var_attr("Start", range(2), (1, 0)), "GRBsetdblattrlist", [0, 1], [1.0, 0.0]),
    (lambda m: m.set_var_attr("Obj", [2], [3]), "GRBsetdblattrlist", [2], [3.0]),
    (lambda m: m.set_var_attr("VType", [0, 1], ["b", "I"]), "GRBsetcharattrlist", [0, 1], ["B", "I"]),
    (lambda m: m.set_var_attr("VType", [0, 1], np.array(["S", "n"])), "GRBsetcharattrlist", [0, 1], ["S", "N"]),
    (lambda m: m.set_var_attr("VarName", [3], ["größe"]), "GRBsetstrattrlist", [3], ["größe"]),
    (lambda m: m.set_constr_attr("RHS", [2, 0], [1.5, -math.inf]), "GRBsetdblattrlist", [2, 0],
     [1.5, -math.inf]),
    (lambda m: m.set_constr_attr("Sense", [0, 1, 2], ["=", "g", "L"]), "GRBsetcharattrlist", [0, 1, 2],
     ["=", ">", "<"]),
    (lambda m: m.set_constr_attr("ConstrName", [1], ["row"]), "GRBsetstrattrlist", [1], ["row"]),
])
def test_a_change_is_one_list_call_with_the_solver_spelling(model4, fake, call, fn, ind, values):
    assert call(model4) is None
    [made] = changes(fake)
    assert (made["fn"], made["ind"], made["newvalues"], made["result"]) == (fn, ind, values, 0)
    assert made["attrname"] in ("LB", "UB", "Start", "Obj", "VType", "VarName", "RHS", "Sense", "ConstrName")


def test_values_set_are_what_a_read_gives(model4, fake):
    model4.set_var_attr("LB", [1, 3], [2.5, -4.0])
    assert model4.get_var_attr("LB", [3, 1]) == [-4.0, 2.5]


def test_set_coefficients_is_one_call_and_takes_zero(model4, fake):
    model4.set_coefficients([0, 2, 1], np.array([3, 0, 1]), [2.0, 0.0, -1])
    assert [(c["fn"], c["cind"], c["vind"], c["val"]) for c in changes(fake)] == [
        ("GRBchgcoeffs", [0, 2, 1], [3, 0, 1], [2.0, 0.0, -1.0])]


def test_empty_requests_make_no_call(model4, fake):
    model4.set_var_attr("LB", [], [])
    model4.set_coefficients([], [], [])
    model4.remove_variables([])
    model4.remove_constraints(())
    assert changes(fake) == []


# Stable ids ------------------------------------------------------------------


def test_removed_ids_keep_their_places_until_the_update_then_the_rest_move_down(model4, fake):
    model4.remove_variables([1, 1])
    assert [(c["fn"], c["ind"]) for c in changes(fake)] == [("GRBdelvars", [1])]
    # Before the update the solver still numbers as before, and the new variable follows them all.
    assert model4.add_variable() == 4
    model4.set_var_attr("UB", [3, 4], [7.0, 8.0])
    model4.update()
    model4.set_var_attr("UB", [0, 2, 3, 4], [1.0, 2.0, 3.0, 4.0])
    model4.set_coefficients([0], [4], [5.0])
    set_calls = [c["ind"] for c in changes(fake) if c["fn"] == "GRBsetdblattrlist"]
    assert set_calls == [[3, 4], [0, 1, 2, 3]]
    assert changes(fake)[-1]["vind"] == [3]


def test_constraint_ids_stay_stable_across_removals_and_optimize(model4, fake):
    model4.remove_constraints([0])
    fake.set_int_attr("Status", 2)
    assert model4.optimize() == 1  # the solver updates before it solves
    model4.set_constr_attr("RHS", [1, 2], [1.0, 2.0])
    model4.remove_constraints([2])
    model4.update()
    assert model4.add_constraint([0], [1.0], 0.0, "<", 1.0) == 3
    model4.set_constr_attr("RHS", [3, 1], [9.0, 8.0])
    assert [c["ind"] for c in changes(fake)] == [[0], [0, 1], [1], [1, 0]]


def test_objective_rows_and_reads_follow_the_ids_after_a_removal(model4, fake):
    model4.remove_variables([0])
    model4.update()
    fake.clear_log()
    model4.set_objective([3], [2.0], 0.0, 1)
    model4.add_constraint([1, 3], [1.0, 1.0], 0.0, ">", 1.0)
    fake.set_dbl_attr_element("X", 2, 7.0)
    assert model4.get_var_value(3) == 7.0
    assert model4.get_var_value(0) is None
    assert [c["element"] for c in fake.calls("GRBsetdblattrelement")] == [2]
    assert fake.calls("GRBsetdblattrarray")[0]["len"] == 3
    assert fake.calls("GRBaddconstr")[0]["cind"] == [0, 2]
    # A read of every variable covers the three left, in id order.
    fake.set_dbl_attr_element("LB", 0, 1.0)
    assert model4.get_var_attr("LB") == [1.0, 0.0, 0.0]


def test_a_read_of_all_between_removal_and_update_skips_the_removed(model4, fake):
    fake.set_dbl_attr_element("LB", 3, 3.0)
    model4.remove_variables([1])
    fake.clear_log()
    assert model4.get_var_attr("LB") == [0.0, 0.0, 3.0]
    assert [c["ind"] for c in fake.calls("GRBgetdblattrlist")] == [[0, 2, 3]]


# Refusals --------------------------------------------------------------------


@pytest.mark.parametrize("call, error, words", [
    (lambda m: m.set_var_attr("Foo", [0], [1.0]), ValueError,
     "argument 'name': \"Foo\" is not a variable attribute that can be set; these are: LB, UB, Obj, Start, VType, "
     "VarName"),
    (lambda m: m.set_var_attr("RHS", [0], [1.0]), ValueError,
     "argument 'name': \"RHS\" is a constraint attribute: set it with set_constr_attr()"),
    (lambda m: m.set_constr_attr("lb", [0], [1.0]), ValueError, "\"LB\" is a variable attribute: set it with "
     "set_var_attr()"),
    (lambda m: m.set_var_attr("X", [0], [1.0]), ValueError, "\"X\" is computed by the solver and cannot be set"),
    (lambda m: m.set_var_attr(b"LB", [0], [1.0]), TypeError, "argument 'name': 'bytes' object cannot be cast as"),
    (lambda m: m.set_var_attr("LB", [0, 9], [1.0, 2.0]), ValueError,
     "argument 'ids': variable id 9 names no variable of this model (it has 4)"),
    (lambda m: m.set_constr_attr("RHS", [3], [1.0]), ValueError,
     "argument 'ids': constraint index 3 names no constraint of this model (it has 3)"),
    (lambda m: m.set_var_attr("LB", [0, 1], [1.0]), ValueError, "argument 'values': holds 1 entries but ids holds 2"),
    (lambda m: m.set_var_attr("LB", [0, 1], [1.0, math.nan]), ValueError,
     "argument 'values': entry 1 is NaN, which the solver refuses"),
    (lambda m: m.set_constr_attr("RHS", [0], np.array([math.nan])), ValueError, "entry 0 is NaN"),
    (lambda m: m.set_var_attr("LB", [0], ["1"]), TypeError, "argument 'values': must be real number, not str"),
    (lambda m: m.set_var_attr("VType", [0, 1], ["C", "Q"]), ValueError,
     "argument 'values': entry 1 is 'Q', not one of C, B, I, S, N (in either case)"),
    (lambda m: m.set_var_attr("VType", [0], ["CB"]), ValueError, "expected a string of length 1"),
    (lambda m: m.set_constr_attr("Sense", [0], ["≤"]), ValueError, "entry 0 is U+2264, not one of <, >, =, L, G, E"),
    (lambda m: m.set_var_attr("VarName", [0], ["a" * 256]), ValueError,
     "argument 'values': entry 0 is 256 bytes long; the solver takes names of at most 255"),
    (lambda m: m.set_var_attr("VarName", [0], ["a\0"]), ValueError, "argument 'values': interior NUL character"),
    (lambda m: m.set_var_attr("LB", [-1], [1.0]), OverflowError, ""),
    (lambda m: m.set_coefficients([0], [0, 1], [1.0]), ValueError,
     "argument 'var_ids': holds 2 entries but constr_ids holds 1"),
    (lambda m: m.set_coefficients([0], [0], [1.0, 2.0]), ValueError,
     "argument 'values': holds 2 entries but constr_ids holds 1"),
    (lambda m: m.set_coefficients([0, 1], [0, 1], [1.0, math.inf]), ValueError,
     "argument 'values': entry 1 is inf; the solver takes finite coefficients only"),
    (lambda m: m.set_coefficients([0], [0], [math.nan]), ValueError, "entry 0 is NaN; the solver takes finite"),
    (lambda m: m.set_coefficients([5], [0], [1.0]), ValueError, "argument 'constr_ids': constraint index 5"),
    (lambda m: m.remove_variables([0, 4]), ValueError, "argument 'ids': variable id 4 names no variable"),
    (lambda m: m.remove_constraints("01"), TypeError, "argument 'ids': a str cannot be converted into a list"),
])
def test_refusals_name_the_argument_and_call_nothing(model4, fake, call, error, words):
    with pytest.raises(error) as caught:
        call(model4)
    assert words in str(caught.value)
    assert changes(fake) == []


def test_removed_ids_are_refused_by_name_everywhere(model4, fake):
    model4.remove_variables([2])
    model4.remove_constraints([1])
    fake.clear_log()
    for call, words in [
        (lambda: model4.set_var_attr("LB", [0, 2], [1.0, 1.0]), "argument 'ids': variable id 2 was removed"),
        (lambda: model4.remove_variables([2]), "argument 'ids': variable id 2 was removed"),
        (lambda: model4.set_coefficients([0], [2], [1.0]), "argument 'var_ids': variable id 2 was removed"),
        (lambda: model4.set_coefficients([1], [0], [1.0]), "argument 'constr_ids': constraint index 1 was removed"),
        (lambda: model4.remove_constraints([1]), "argument 'ids': constraint index 1 was removed"),
        (lambda: model4.add_constraint([2], [1.0], 0.0, "<", 1.0), "argument 'vars': variable id 2 was removed"),
        (lambda: model4.set_objective([2], [1.0], 0.0, 1), "argument 'vars': variable id 2 was removed"),
        (lambda: model4.get_var_attr("LB", [2]), "variable id 2 was removed"),
    ]:
        with pytest.raises(ValueError, match=words):
            call()
    assert model4.get_var_value(2) is None
    assert changes(fake) == [] and fake.calls("GRBaddconstr") == []


@pytest.mark.parametrize("call, fn", [
    (lambda m: m.set_var_attr("UB", [0], [1.0]), "GRBsetdblattrlist"),
    (lambda m: m.set_constr_attr("Sense", [0], ["<"]), "GRBsetcharattrlist"),
    (lambda m: m.set_constr_attr("ConstrName", [0], ["r"]), "GRBsetstrattrlist"),
    (lambda m: m.set_coefficients([0], [0], [1.0]), "GRBchgcoeffs"),
    (lambda m: m.remove_variables([0]), "GRBdelvars"),
    (lambda m: m.remove_constraints([0]), "GRBdelconstrs"),
])
def test_a_solver_refusal_changes_nothing_and_says_why(model4, fake, call, fn):
    fake.set_result(fn, ERROR.INVALID_ARGUMENT)
    with pytest.raises(RuntimeError, match=f"solver error 10003: {fn} failed with code 10003"):
        call(model4)
    fake.set_result(fn, 0)
    # The ids still name what they named: nothing was taken out of the map.
    call(model4)
    assert [c["result"] for c in changes(fake)] == [ERROR.INVALID_ARGUMENT, 0]


@pytest.mark.parametrize("fn, call", [
    ("GRBsetdblattrlist", lambda m: m.set_var_attr("LB", [0], [1.0])),
    ("GRBsetcharattrlist", lambda m: m.set_var_attr("VType", [0], ["B"])),
    ("GRBsetstrattrlist", lambda m: m.set_constr_attr("ConstrName", [0], ["r"])),
    ("GRBchgcoeffs", lambda m: m.set_coefficients([0], [0], [1.0])),
    ("GRBdelvars", lambda m: m.remove_variables([0])),
    ("GRBdelconstrs", lambda m: m.remove_constraints([0])),
])
def test_a_library_without_the_entry_point_loads_and_the_method_names_it(fake_dir, fn, call):
    model = velarix_gurobi.Model(dll_path=str(fake_dir / f"libfakegurobi_without_{fn}.so"))
    model.add_variables(1)
    model.add_constraint([0], [1.0], 0.0, "<", 1.0)
    with pytest.raises(NotImplementedError, match=f"has no entry point {fn},"):
        call(model)
    # Nothing was taken: the id still works for everything else.
    model.set_objective([0], [1.0], 0.0, 1)


def test_a_closed_model_refuses_every_change(model4, fake):
    model4.close()
    for call in (lambda: model4.set_var_attr("LB", [0], [1.0]), lambda: model4.set_constr_attr("RHS", [0], [1.0]),
                 lambda: model4.set_coefficients([0], [0], [1.0]), lambda: model4.remove_variables([0]),
                 lambda: model4.remove_constraints([0])):
        with pytest.raises(RuntimeError, match="closed"):
            call()


def test_a_conversion_hook_that_calls_back_meets_the_access_guard(model4, fake):
    class Reentrant:
        def __index__(self):
            model4.get_objective_value()
            return 0

    with pytest.raises(RuntimeError, match="Already mutably borrowed"):
        model4.remove_variables([Reentrant()])
    assert changes(fake) == []


# The two letter rules side by side: adding passes a type character's low 8
# bits (known in either case) and takes a sense as '<', '=' or '>' only;
# setting maps a letter, in either case, and refuses anything else.
# None: refused before any call.
@pytest.mark.parametrize("character, added, set_as", [
    ("C", "C", "C"),
    ("n", "n", "N"),
    (chr(0x100 + ord("C")), "C", None),  # low 8 bits valid, the character itself not a letter
    (chr(0x100 + ord("q")), None, None),
    ("Q", None, None),
    ("\0", None, None),
    ("é", None, None),
])
def test_type_letters_by_path(model4, fake, character, added, set_as):
    def made(fn):
        return [call for call in fake.calls(fn) if call["result"] == 0]

    if added is None:
        with pytest.raises(ValueError):
            model4.add_variable(vtype=character)
    else:
        model4.add_variable(vtype=character)
    assert [chr(code) for call in made("GRBaddvars") for code in call["vtype"]] == ([added] if added else [])
    if set_as is None:
        with pytest.raises(ValueError, match="not one of C, B, I, S, N"):
            model4.set_var_attr("VType", [0], [character])
    else:
        model4.set_var_attr("VType", [0], [character])
    assert [value for call in made("GRBsetcharattrlist") for value in call["newvalues"]] == ([set_as] if set_as else [])


@pytest.mark.parametrize("character, added, set_as", [
    ("<", "<", "<"),
    ("=", "=", "="),
    ("L", None, "<"),
    ("g", None, ">"),
    (chr(0x100 + ord("<")), None, None),
    ("≤", None, None),
])
def test_sense_letters_by_path(model4, fake, character, added, set_as):
    if added is None:
        with pytest.raises(ValueError):
            model4.add_constraint([0], [1.0], 0.0, character, 1.0)
        assert fake.calls("GRBaddconstr") == []
    else:
        model4.add_constraint([0], [1.0], 0.0, character, 1.0)
        assert [call["sense"] for call in fake.calls("GRBaddconstr")] == [added]
    if set_as is None:
        with pytest.raises(ValueError, match="not one of <, >, =, L, G, E"):
            model4.set_constr_attr("Sense", [0], [character])
        assert fake.calls("GRBsetcharattrlist") == []
    else:
        model4.set_constr_attr("Sense", [0], [character])
        assert [call["newvalues"] for call in fake.calls("GRBsetcharattrlist")] == [[set_as]]
