"""Refusals in words: each bad input and the exact message it gets, and what a refused call leaves behind."""

from __future__ import annotations

import numpy as np
import pytest
from solver_contract import ERROR

NAN, INF = float("nan"), float("inf")
SENSES = "'<', '=' and '>'"
TYPES = "'C', 'B', 'I', 'S' and 'N'"
FINITE = "; the solver takes finite coefficients only"

# Two rows on variables 0 and 1, which the model2 fixture has.
BATCH = {"fs_vars": [[0], [0, 1]], "fs_coeffs": [[1.0], [1.0, 2.0]], "fs_consts": [0.0, 0.0],
         "senses": ["<", ">"], "rhss": [1.0, 2.0]}


def batch(**change):
    return lambda m: m.add_constraints(**{**BATCH, **change})


# Values the solver would refuse are refused by the module, before any solver call that adds or sets them.
VALUE_REFUSALS = {
    "constraint-coefficient-nan": (lambda m: m.add_constraint([0, 1], [1.0, NAN], 0.0, "<", 1.0),
                                   "argument 'coeffs': term 1 is NaN"),
    "constraint-coefficient-inf": (lambda m: m.add_constraint([0], [INF], 0.0, "<", 1.0),
                                   "argument 'coeffs': term 0 is inf" + FINITE),
    "constraint-constant-nan": (lambda m: m.add_constraint([0], [1.0], NAN, "<", 1.0),
                                "argument 'constant': the value is NaN"),
    "constraint-rhs-nan": (lambda m: m.add_constraint([0], [1.0], 0.0, "<", NAN), "argument 'rhs': the value is NaN"),
    "constraint-rhs-minus-constant-nan": (lambda m: m.add_constraint([0], [1.0], INF, "<", INF),
                                          "argument 'rhs': the value is inf and so is 'constant': "
                                          "the right-hand side rhs - constant is NaN"),
    "batch-coefficient-nan": (batch(fs_coeffs=[[1.0], [NAN, 2.0]]), "argument 'fs_coeffs': row 1, term 0 is NaN"),
    "batch-coefficient-buffer-inf": (batch(fs_vars=np.array([[0, 1], [0, 1]]), fs_coeffs=np.array([[1.0, 2.0], [3.0, -INF]])),
                                     "argument 'fs_coeffs': row 1, term 1 is -inf" + FINITE),
    "batch-coefficient-row-buffer-nan": (batch(fs_coeffs=[[1.0], np.array([1.0, NAN])]),
                                         "argument 'fs_coeffs': row 1, term 1 is NaN"),
    "batch-constant-nan": (batch(fs_consts=[0.0, NAN]), "argument 'fs_consts': row 1 is NaN"),
    "batch-constant-buffer-nan": (batch(fs_consts=np.array([NAN, 0.0])), "argument 'fs_consts': row 0 is NaN"),
    "batch-rhs-nan": (batch(rhss=[NAN, 2.0]), "argument 'rhss': row 0 is NaN"),
    "batch-rhs-buffer-nan": (batch(rhss=np.array([1.0, NAN])), "argument 'rhss': row 1 is NaN"),
    "batch-rhs-minus-constant-nan": (batch(fs_consts=[0.0, -INF], rhss=[1.0, -INF]),
                                     "argument 'rhss': row 1 is -inf and so is row 1 of 'fs_consts': "
                                     "the right-hand side rhss - fs_consts is NaN"),
    "batch-sense": (batch(senses=["<", "x"]), f"argument 'senses': row 1 is 'x'; accepted are {SENSES}"),
    "batch-sense-buffer": (batch(senses=np.array(["≤", "<"])), f"argument 'senses': row 0 is '≤'; accepted are {SENSES}"),
    "objective-coefficient-nan": (lambda m: m.set_objective([0, 1], [1.0, NAN], 0.0, 1),
                                  "argument 'coeffs': term 1 is NaN"),
    "objective-constant-nan": (lambda m: m.set_objective([0], [1.0], NAN, 1), "argument 'constant': the value is NaN"),
    "variable-lb-nan": (lambda m: m.add_variable(lb=NAN), "argument 'lb': the value is NaN"),
    "variable-ub-nan": (lambda m: m.add_variable(ub=NAN), "argument 'ub': the value is NaN"),
    "variables-lbs-nan": (lambda m: m.add_variables(2, lbs=[0.0, NAN]), "argument 'lbs': entry 1 is NaN"),
    "variables-ubs-buffer-nan": (lambda m: m.add_variables(2, ubs=np.array([NAN, 1.0])), "argument 'ubs': entry 0 is NaN"),
    "variable-type": (lambda m: m.add_variable(vtype="X"), f"argument 'vtype': the value is 'X'; accepted are {TYPES}"),
    "variables-types": (lambda m: m.add_variables(3, vtypes=["C", "b", "Q"]),
                        f"argument 'vtypes': entry 2 is 'Q'; accepted are {TYPES}"),
    "variables-types-buffer": (lambda m: m.add_variables(2, vtypes=np.array(["I", "?"])),
                               f"argument 'vtypes': entry 1 is '?'; accepted are {TYPES}"),
}

CHANGING_CALLS = {"GRBaddvars", "GRBaddconstr", "GRBsetdblattrarray", "GRBsetdblattrelement", "GRBsetdblattr",
                  "GRBsetintattr"}


@pytest.mark.parametrize("call, message", VALUE_REFUSALS.values(), ids=VALUE_REFUSALS.keys())
def test_values_the_solver_refuses_are_refused_first(model2, fake, call, message) -> None:
    with pytest.raises(ValueError) as caught:
        call(model2)
    assert str(caught.value) == message
    assert not CHANGING_CALLS & set(fake.fns())
    # Nothing was used up: the next row and variable get the numbers they would have got.
    assert model2.add_constraint([], [], 0.0, "<", 0.0) == 0
    assert model2.add_variable() == 2


def test_infinities_the_solver_takes_pass(model2, fake) -> None:
    model2.add_variables(1, lbs=[-INF], ubs=[INF])
    model2.add_constraint([0], [1.0], -INF, ">", 0.0)
    model2.add_constraints([[0]], [[1.0]], [0.0], ["<"], [INF])
    model2.set_objective([0], [INF], -INF, 1)
    assert [c["rhs"] for c in fake.calls("GRBaddconstr")] == [INF, INF]
    assert fake.calls("GRBsetdblattrelement")[0]["newvalue"] == INF


def test_a_nan_in_the_last_of_ten_thousand_rows_leaves_the_model_unchanged(model2, fake) -> None:
    n = 10_000
    coeffs = [[1.0, 2.0]] * (n - 1) + [[1.0, NAN]]
    with pytest.raises(ValueError) as caught:
        model2.add_constraints([[0, 1]] * n, coeffs, [0.0] * n, ["<"] * n, [1.0] * n)
    assert str(caught.value) == f"argument 'fs_coeffs': row {n - 1}, term 1 is NaN"
    assert fake.calls("GRBaddconstr") == []
    assert model2.add_constraint([], [], 0.0, "<", 0.0) == 0


# Solver error codes, where the module examines them, become words.
@pytest.mark.parametrize(
    "entry, code, after, call, message",
    [
        ("GRBaddvars", ERROR.INVALID_ARGUMENT, 0, lambda m: m.add_variables(2),
         "the solver refused the variables: error 10003, an invalid argument"),
        ("GRBaddconstr", ERROR.INVALID_ARGUMENT, 0, lambda m: m.add_constraint([0], [1.0], 0.0, "<", 1.0),
         "the solver refused the constraint: error 10003, an invalid argument"),
        ("GRBaddconstr", ERROR.INDEX_OUT_OF_RANGE, 0, batch(), "the solver refused a row (row 0 of the batch): "
         "error 10006, an index out of range; no row of the batch was added"),
        ("GRBaddconstr", ERROR.OUT_OF_MEMORY, 1, batch(), "the solver refused a row (row 1 of the batch): "
         "error 10001, out of memory; row 0 of the batch was added, with index 0"),
        ("GRBsetdblattrarray", ERROR.DATA_NOT_AVAILABLE, 0, lambda m: m.set_objective([0], [1.0], 0.0, 1),
         "the solver refused the objective's Obj: error 10005, data not available"),
        ("GRBsetintattr", 12345, 0, lambda m: m.set_objective([0], [1.0], 0.0, 1),
         "the solver refused the objective's ModelSense: error 12345, an error"),
        ("GRBsetintparam", ERROR.VALUE_OUT_OF_RANGE, 0, lambda m: m.set_optimizer_attr("Threads", 2000),
         "the solver refused the value 2000 for parameter 'Threads': error 10008, a value out of range"),
        ("GRBsetdblparam", ERROR.VALUE_OUT_OF_RANGE, 0, lambda m: m.set_optimizer_attr("MIPGap", -0.5),
         "the solver refused the value -0.5 for parameter 'MIPGap': error 10008, a value out of range"),
        ("GRBsetstrparam", ERROR.FILE_WRITE, 0, lambda m: m.set_optimizer_attr("LogFile", "/no/such/dir/x.log"),
         "the solver refused the value '/no/such/dir/x.log' for parameter 'LogFile': "
         "error 10013, a file that cannot be written"),
        ("GRBgetenv", 1, 0, lambda m: m.set_optimizer_attr("Threads", 1),
         "the solver refused the model's environment: GRBgetenv returned none"),
        # Which parameter names exist, and their types, the solver tells.
        (None, 0, 0, lambda m: m.set_optimizer_attr("NoSuchParam", 1), "argument 'attr': unknown parameter 'NoSuchParam'"),
        (None, 0, 0, lambda m: m.set_optimizer_attr("Threads", 2.0),
         "argument 'value': wrong type for parameter 'Threads' (an int)"),
        (None, 0, 0, lambda m: m.set_optimizer_attr("MIPGap", "small"),
         "argument 'value': wrong type for parameter 'MIPGap' (a float)"),
        (None, 0, 0, lambda m: m.set_optimizer_attr("LogFile", 1.5),
         "argument 'value': wrong type for parameter 'LogFile' (a str)"),
    ],
)
def test_solver_codes_in_words(model2, fake, entry, code, after, call, message) -> None:
    if entry is not None:
        fake.set_result(entry, code, after)
    with pytest.raises(RuntimeError) as caught:
        call(model2)
    assert str(caught.value) == message


def test_a_refused_row_leaves_the_rows_before_it_and_the_counter_agrees(model2, fake) -> None:
    model2.add_constraint([0], [1.0], 0.0, "<", 1.0)
    fake.set_result("GRBaddconstr", ERROR.INVALID_ARGUMENT, after=2)  # rows 0 and 1 of the batch pass
    with pytest.raises(RuntimeError, match=r"row 2 of the batch.*rows 0 to 1 of the batch were added, with indices 1 to 2$"):
        model2.add_constraints([[0]] * 4, [[1.0]] * 4, [0.0] * 4, ["<"] * 4, [1.0] * 4)
    fake.set_result("GRBaddconstr", 0)
    # The solver holds rows 0 to 2; the next index and default name follow them.
    held = [c["constrname"] for c in fake.calls("GRBaddconstr") if c["result"] == 0]
    assert held == ["c0", "c1", "c2"]
    assert model2.add_constraint([1], [1.0], 0.0, ">", 0.0) == 3
    assert fake.calls("GRBaddconstr")[-1]["constrname"] == "c3"
