"""The matrix path: add_matrix_variables, add_matrix_constraints and
set_matrix_objective. One solver call per batch on the fake; the same model
as the row-by-row methods on a solver; every refusal before the solver sees
anything, with the model and its counters as they were."""

from __future__ import annotations

import math
import re
import warnings

import numpy as np
import pytest
import scipy.sparse as sp

import velarix_gurobi
from solver_contract import ERROR


def exactly(message: str) -> str:
    return "^" + re.escape(message) + "$"


def csr(indptr, indices, data, shape=None):
    """A CSR matrix kept exactly as given: scipy sums nothing and sorts nothing."""
    return sp.csr_matrix((np.asarray(data, dtype=float), np.asarray(indices), np.asarray(indptr)), shape=shape)


@pytest.fixture
def model4(model, fake):
    """A model with variables 0 to 3 and an empty log."""
    assert model.add_variables(4) == [0, 1, 2, 3]
    fake.clear_log()
    return model


# --- one call per batch (fake) ------------------------------------------------------

# One matrix, four ways to hold it: rows 0 and 2 with terms, row 1 empty.
DENSE = np.array([[1.0, 0.0, 2.0, 0.0], [0.0, 0.0, 0.0, 0.0], [0.0, 3.0, 0.0, 4.0]])
SAME_MATRIX = {
    "csr": sp.csr_matrix(DENSE),
    "csr_array": sp.csr_array(DENSE),
    "csc": sp.csc_matrix(DENSE),
    "coo": sp.coo_matrix(DENSE),
    "tuple": ([0, 2, 2, 4], [0, 2, 1, 3], [1.0, 2.0, 3.0, 4.0]),
    "int32 arrays": (np.array([0, 2, 2, 4], np.int32), np.array([0, 2, 1, 3], np.int32), np.array([1.0, 2, 3, 4])),
    # Not read whole: converted one number at a time, to the same values.
    "other dtypes": (np.array([0, 2, 2, 4], np.uint16), np.array([0, 2, 1, 3], np.uint32), np.array([1, 2, 3, 4], np.int8)),
    "float32 data": ((0, 2, 2, 4), (0, 2, 1, 3), np.array([1, 2, 3, 4], np.float32)),
}


@pytest.mark.parametrize("matrix", SAME_MATRIX.values(), ids=SAME_MATRIX.keys())
def test_rows_reach_the_solver_in_one_batch_call(model4, fake, matrix):
    assert model4.add_constraint([0], [1.0], 0.0, "<", 1.0) == 0
    fake.clear_log()

    rows = model4.add_matrix_constraints(matrix, np.array(["<", "=", ">"]), [1.0, 2.0, 3.0])

    assert rows == range(1, 4)
    (call,) = fake.calls()
    assert call["fn"] == "GRBaddconstrs"
    assert (call["numconstrs"], call["numnz"], call["cbeg"]) == (3, 4, [0, 2, 2])
    assert (call["cind"], call["cval"]) == ([0, 2, 1, 3], [1.0, 2.0, 3.0, 4.0])
    assert (call["sense"], call["rhs"], call["constrnames"]) == (["<", "=", ">"], [1.0, 2.0, 3.0], None)
    assert model4.add_constraint([], [], 0.0, "<", 0.0) == 4


def test_one_sense_and_right_hand_side_for_all_rows_and_names(model4, fake):
    rows = model4.add_matrix_constraints(([0, 1, 2], [3, 0], [5.0, -1.0]), ">", 2, names=["a", "b"])
    (call,) = fake.calls()
    assert rows == range(0, 2)
    assert (call["sense"], call["rhs"], call["constrnames"]) == ([">", ">"], [2.0, 2.0], ["a", "b"])


def test_an_empty_matrix_makes_no_call_and_uses_no_index(model4, fake):
    assert model4.add_matrix_constraints(([0], [], []), "<", []) == range(0, 0)
    assert model4.add_matrix_constraints(sp.csr_matrix((0, 4)), "<", 1.0) == range(0, 0)
    assert fake.calls() == []
    assert model4.add_constraint([], [], 0.0, "<", 0.0) == 0


# (indptr, indices, data) -> the row's (cind, cval) as the solver receives it.
REPEATS = [
    pytest.param(([0, 3], [2, 0, 2], [1.0, 5.0, 2.0]), ([2, 0], [3.0, 5.0]), id="summed into the first"),
    pytest.param(([0, 3], [1, 1, 3], [2.0, -2.0, 1.0]), ([3], [1.0]), id="a sum of zero leaves no entry"),
    pytest.param(([0, 2], [0, 0], [0.5, 0.25]), ([0], [0.75]), id="the whole row one column"),
]


@pytest.mark.parametrize(("matrix", "expected"), REPEATS)
def test_repeated_columns_in_a_row_are_summed(model4, fake, matrix, expected):
    model4.add_matrix_constraints(matrix, "<", 1.0)
    (call,) = fake.calls()
    assert (call["cind"], call["cval"]) == expected
    assert call["cbeg"] == [0] and call["numnz"] == len(expected[0])


def test_rows_after_a_merged_row_move_down_whole(model4, fake):
    # Row 0 in order, row 1 merges three entries into two, rows 2 and 3 follow it down.
    model4.add_matrix_constraints(([0, 2, 5, 7, 8], [0, 1, 3, 0, 3, 1, 2, 0], [1, 2, 3, 4, 5, 6, 7, 8]), "<", 0.0)
    (call,) = fake.calls()
    assert (call["cbeg"], call["numnz"]) == ([0, 2, 4, 6], 7)
    assert call["cind"] == [0, 1, 3, 0, 1, 2, 0]
    assert call["cval"] == [1.0, 2.0, 8.0, 4.0, 6.0, 7.0, 8.0]


def test_repeats_in_compressed_columns_and_coordinates_are_summed_too(model4, fake):
    coo = sp.coo_matrix(([1.0, 2.0, 4.0], ([1, 1, 0], [3, 3, 0])), shape=(2, 4))
    model4.add_matrix_constraints(coo, "=", 0.0)
    model4.add_matrix_constraints(coo.tocsc(), "=", 0.0)  # scipy keeps the repeats in the CSC too
    first, second = fake.calls()
    for call in (first, second):
        assert (call["cbeg"], call["cind"], call["cval"]) == ([0, 1], [0, 3], [4.0, 3.0])


def test_a_failed_batch_call_adds_nothing_and_uses_no_index(model4, fake):
    fake.set_result("GRBaddconstrs", ERROR.OUT_OF_MEMORY)
    with pytest.raises(RuntimeError, match=exactly("the solver refused the rows: error 10001, out of memory")):
        model4.add_matrix_constraints(sp.csr_matrix(DENSE), "<", 1.0)
    fake.set_result("GRBaddconstrs", 0)
    assert model4.add_matrix_constraints(sp.csr_matrix(DENSE), "<", 1.0) == range(0, 3)


def test_column_ids_follow_removed_variables(model4, fake):
    model4.remove_variables([1])
    model4.update()
    fake.clear_log()
    model4.add_matrix_constraints(([0, 2], [0, 3], [1.0, 2.0]), "<", 1.0)
    (call,) = fake.calls()
    assert call["cind"] == [0, 2]
    with pytest.raises(ValueError, match=exactly("argument 'A': variable id 1 was removed from this model")):
        model4.add_matrix_constraints(([0, 1], [1], [1.0]), "<", 1.0)


# --- refusals: a clear error naming the argument, no solver call, no index used -----------

OK_ROWS = ([0, 1, 3], [0, 1, 2], [1.0, 2.0, 3.0])
REFUSALS = [
    # indptr
    ((([1, 1, 3], [0, 1, 2], [1.0, 2, 3]), "<", 1.0), ValueError, "argument 'A': indptr[0] is 1; it must be 0"),
    ((([0, 2, 1], [0, 1], [1.0, 2]), "<", 1.0), ValueError,
     "argument 'A': indptr[2] is 1, below indptr[1] = 2; indptr must not decrease"),
    ((([0, 1, 2], [0, 1, 2], [1.0, 2, 3]), "<", 1.0), ValueError,
     "argument 'A': indptr[2] is 2 but there are 3 entries; its last entry must be their number"),
    ((([], [], []), "<", 1.0), ValueError, "argument 'A': indptr holds 0 entries but at least 1 (one more than the rows)"),
    # lengths against each other and the shape
    ((([0, 1, 3], [0, 1, 2], [1.0, 2]), "<", 1.0), ValueError, "argument 'A': data holds 2 entries but indices holds 3"),
    ((csr([0, 1], [0], [1.0], shape=(1, 4)).tocoo(), "<", 1.0), None, None),  # a valid COO: accepted
    ((csr([0, 1, 2], [0, 1], [1.0, 2], shape=(2, 5)), "<", 1.0), ValueError,
     "argument 'A': the matrix has 5 columns but the model has 4 variables; add the variables first"),
    ((csr([0, 1, 2], [0, 3], [1.0, 2], shape=(2, 3)), "<", 1.0), ValueError,
     "argument 'A': indices[1] is 3, outside shape[1] = 3"),
    # indices and values
    ((([0, 1], [4], [1.0]), "<", 1.0), ValueError, "argument 'A': variable id 4 names no variable of this model (it has 4)"),
    ((([0, 1], [-1], [1.0]), "<", 1.0), OverflowError, "argument 'A.indices': can't convert negative int to unsigned"),
    ((([0, 1], np.array([0.0]), [1.0]), "<", 1.0), TypeError, None),
    ((([0, 1], [0], ["1"]), "<", 1.0), TypeError, None),
    ((([0, 1], [0], [math.nan]), "<", 1.0), ValueError, "argument 'A': data[0] is NaN; the solver takes finite coefficients only"),
    ((([0, 2], [0, 1], [1.0, -math.inf]), "<", 1.0), ValueError,
     "argument 'A': data[1] is -inf; the solver takes finite coefficients only"),
    ((([0, 2], [2, 2], [1e308, 1e308]), "<", 1.0), ValueError,
     "argument 'A': row 0: the entries of column 2 sum to inf; the solver takes finite coefficients only"),
    # the object itself
    (([[1.0, 0.0]], "<", 1.0), TypeError, None),
    ((sp.lil_matrix((1, 4)), "<", 1.0), TypeError, None),
    (((1, 2), "<", 1.0), TypeError, None),
    # senses, right-hand sides, names
    ((OK_ROWS, "<=", 1.0), ValueError, "expected a string of length 1"),
    ((OK_ROWS, "x", 1.0), ValueError, "argument 'senses': the value is 'x'; accepted are '<', '=' and '>'"),
    ((OK_ROWS, ["<", "L"], 1.0), ValueError, "argument 'senses': row 1 is 'L'; accepted are '<', '=' and '>'"),
    ((OK_ROWS, ["<"], 1.0), ValueError, "argument 'senses': holds 1 entries but the matrix has 2 rows"),
    ((OK_ROWS, "<", [1.0, 2.0, 3.0]), ValueError, "argument 'rhss': holds 3 entries but the matrix has 2 rows"),
    ((OK_ROWS, "<", [1.0, math.nan]), ValueError, "argument 'rhss': entry 1 is NaN"),
    ((OK_ROWS, "<", math.nan), ValueError, "argument 'rhss': the value is NaN"),
    ((OK_ROWS, "<", 1.0, ["a"]), ValueError, "argument 'names': holds 1 entries but the matrix has 2 rows"),
    ((OK_ROWS, "<", 1.0, ["a", "b\0"]), ValueError, None),
]


@pytest.mark.parametrize(("args", "kind", "message"), REFUSALS)
def test_refusals_leave_the_model_as_it_was(model4, fake, args, kind, message):
    if kind is None:
        assert model4.add_matrix_constraints(*args) == range(0, 1)
        return
    with pytest.raises(kind, match=exactly(message) if message else None) as raised:
        model4.add_matrix_constraints(*args)
    if kind is TypeError and message is None:
        assert str(raised.value).startswith("argument 'A"), raised.value
    assert fake.calls() == []
    assert model4.add_constraint([], [], 0.0, "<", 0.0) == 0


# --- variables and the objective (fake) ---------------------------------------------


def test_variables_with_their_objective_in_one_call(model, fake):
    assert model.add_variable() == 0
    fake.clear_log()
    ids = model.add_matrix_variables(3, objs=np.array([1.0, -2.0, 0.5]), lbs=-1, ubs=[1, 2, 3], vtypes="I")
    (call,) = fake.calls()
    assert ids == range(1, 4)
    assert (call["fn"], call["numvars"], call["obj"]) == ("GRBaddvars", 3, [1.0, -2.0, 0.5])
    assert (call["lb"], call["ub"], call["vtype"], call["varnames"]) == ([-1.0] * 3, [1.0, 2.0, 3.0], [73] * 3, None)

    fake.clear_log()
    assert model.add_matrix_variables(2, vtypes=np.array(["B", "C"]), names=["p", "q"]) == range(4, 6)
    (call,) = fake.calls()
    assert (call["obj"], call["lb"], call["ub"]) == (None, [0.0, 0.0], [math.inf, math.inf])
    assert (call["vtype"], call["varnames"]) == ([66, 67], ["p", "q"])


VARIABLE_REFUSALS = [
    ({"objs": [1.0]}, ValueError, "argument 'objs': holds 1 entries but n is 2"),
    ({"lbs": [0.0, 1.0, 2.0]}, ValueError, "argument 'lbs': holds 3 entries but n is 2"),
    ({"ubs": math.nan}, ValueError, "argument 'ubs': the value is NaN"),
    ({"objs": [1.0, math.nan]}, ValueError, "argument 'objs': entry 1 is NaN"),
    ({"vtypes": "Z"}, ValueError, "argument 'vtypes': the value is 'Z'; accepted are 'C', 'B', 'I', 'S' and 'N'"),
    ({"vtypes": ["C"]}, ValueError, "argument 'vtypes': holds 1 entries but n is 2"),
    ({"names": ["a"]}, ValueError, "argument 'names': holds 1 entries but n is 2"),
    ({"names": "ab"}, TypeError, "argument 'names': a str cannot be converted into a list"),
    ({"objs": "1"}, TypeError, None),
]


@pytest.mark.parametrize(("keywords", "kind", "message"), VARIABLE_REFUSALS)
def test_variable_refusals_use_no_id(model, fake, keywords, kind, message):
    with pytest.raises(kind, match=exactly(message) if message else None):
        model.add_matrix_variables(2, **keywords)
    assert fake.calls() == []
    assert model.add_variable() == 0


def test_variable_batch_limits(model, fake):
    with pytest.raises(OverflowError):
        model.add_matrix_variables(-1)
    with pytest.raises(ValueError, match="2147483648 exceeds the largest batch"):
        model.add_matrix_variables(2**31, vtypes="B")
    fake.set_result("GRBaddvars", ERROR.INVALID_ARGUMENT)
    with pytest.raises(RuntimeError, match="the solver refused the variables"):
        model.add_matrix_variables(2)
    fake.set_result("GRBaddvars", 0)
    assert model.add_matrix_variables(2) == range(0, 2)


def test_objective_parts_each_in_one_call(model4, fake):
    model4.set_matrix_objective(np.arange(4.0), constant=1.5, maximize=True)
    model4.set_matrix_objective([7.0, 8.0], ids=range(2, 4))
    model4.set_matrix_objective(maximize=False)
    assert [(c["fn"], c.get("attrname")) for c in fake.calls()] == [
        ("GRBsetdblattrarray", "Obj"), ("GRBsetdblattr", "ObjCon"), ("GRBsetintattr", "ModelSense"),
        ("GRBsetdblattrlist", "Obj"), ("GRBsetintattr", "ModelSense"),
    ]
    array, constant, sense, listed, minimise = fake.calls()
    assert (array["first"], array["len"], array["newvalues"]) == (0, 4, [0.0, 1.0, 2.0, 3.0])
    assert (constant["newvalue"], sense["newvalue"], minimise["newvalue"]) == (1.5, -1, 1)
    assert (listed["ind"], listed["newvalues"]) == ([2, 3], [7.0, 8.0])


def test_objective_of_every_variable_around_a_removal(model4, fake):
    model4.remove_variables([1])
    fake.clear_log()
    # Until the update the removed column keeps its place: the live ones go by list.
    model4.set_matrix_objective([1.0, 2.0, 3.0])
    model4.update()
    model4.set_matrix_objective([4.0, 5.0, 6.0])
    listed, _, array = fake.calls()
    assert (listed["fn"], listed["ind"], listed["newvalues"]) == ("GRBsetdblattrlist", [0, 2, 3], [1.0, 2.0, 3.0])
    assert (array["fn"], array["len"], array["newvalues"]) == ("GRBsetdblattrarray", 3, [4.0, 5.0, 6.0])


OBJECTIVE_REFUSALS = [
    ({"coeffs": [1.0]}, ValueError, "argument 'coeffs': holds 1 entries but the model has 4 variables"),
    ({"coeffs": [1.0], "ids": [0, 1]}, ValueError, "argument 'coeffs': holds 1 entries but ids holds 2"),
    ({"ids": [0]}, ValueError, "argument 'ids': given without coeffs"),
    ({"coeffs": [1.0], "ids": [4]}, ValueError, "argument 'ids': variable id 4 names no variable of this model (it has 4)"),
    ({"coeffs": [math.nan], "ids": [0]}, ValueError, "argument 'coeffs': entry 0 is NaN"),
    ({"constant": math.nan}, ValueError, "argument 'constant': the value is NaN"),
    ({"maximize": 1}, TypeError, "argument 'maximize': 'int' object cannot be cast as 'bool'"),
]


@pytest.mark.parametrize(("keywords", "kind", "message"), OBJECTIVE_REFUSALS)
def test_objective_refusals_change_nothing(model4, fake, keywords, kind, message):
    with pytest.raises(kind, match=exactly(message)):
        model4.set_matrix_objective(**keywords)
    assert fake.calls() == []


@pytest.mark.parametrize(("entry", "part", "calls_before"), [
    ("GRBsetdblattrarray", "Obj", 0), ("GRBsetdblattr", "ObjCon", 1), ("GRBsetintattr", "ModelSense", 2)])
def test_a_refused_objective_part_is_named(model4, fake, entry, part, calls_before):
    fake.set_result(entry, ERROR.INVALID_ARGUMENT)
    with pytest.raises(RuntimeError, match=exactly(f"the solver refused the objective's {part}: error 10003, "
                                                   "an invalid argument")):
        model4.set_matrix_objective([1.0] * 4, constant=2.0, maximize=True)
    # The parts before it were set; none after it was tried.
    assert [call["result"] for call in fake.calls()] == [0] * calls_before + [ERROR.INVALID_ARGUMENT]


def test_objective_list_needs_its_entry_point(fake_dir, fake):
    library = str(fake_dir / "libfakegurobi_without_GRBsetdblattrlist.so")
    model = velarix_gurobi.Model(dll_path=library)
    model.add_matrix_variables(3)
    fake_log = fake.__class__(library)
    fake_log.clear_log()
    with pytest.raises(NotImplementedError, match="GRBsetdblattrlist"):
        model.set_matrix_objective([1.0], ids=[2], constant=4.0)
    assert fake_log.calls() == []
    model.set_matrix_objective([1.0, 2.0, 3.0])  # every variable: the array call, which every library has
    assert [c["fn"] for c in fake_log.calls()] == ["GRBsetdblattrarray"]


def test_returned_ranges_are_read_back_as_ids(model4, fake):
    """A range passes to every id argument, read without an int per id."""
    rows = model4.add_matrix_constraints(sp.csr_matrix(DENSE), "<", 1.0)
    fake.clear_log()
    model4.set_var_attr("UB", range(1, 4), [5.0, 6.0, 7.0])
    model4.set_constr_attr("RHS", rows, [1.0, 2.0, 3.0])
    model4.set_var_attr("LB", range(3, 0, -2), [1.0, 2.0])
    ub, rhs, lb = fake.calls()
    assert (ub["ind"], rhs["ind"], lb["ind"]) == ([1, 2, 3], [0, 1, 2], [3, 1])
    with pytest.raises(OverflowError):
        model4.set_var_attr("UB", range(-1, 2), [0.0] * 3)
    with pytest.raises(ValueError, match="variable id 4 names no variable"):
        model4.set_var_attr("UB", range(2, 5), [0.0] * 3)


# --- the same model as the row-by-row methods, on a solver --------------------------


def random_model(seed: int):
    """A feasible, bounded model: empty rows and repeated columns in a row among its rows."""
    rng = np.random.default_rng(seed)
    rows, columns = int(rng.integers(1, 40)), int(rng.integers(1, 25))
    indptr = np.concatenate([[0], np.cumsum(rng.integers(0, 6, size=rows))])
    indices = rng.integers(0, columns, size=int(indptr[-1]))
    data = rng.choice([-3.0, -1.0, 0.5, 1.0, 2.0, 4.0], size=indices.size)
    dense = np.zeros((rows, columns))
    np.add.at(dense, (np.repeat(np.arange(rows), np.diff(indptr)), indices), data)
    activity = dense @ rng.uniform(0.0, 10.0, size=columns)
    senses = rng.choice(np.array(["<", "=", ">"]), size=rows)
    rhss = activity + np.where(senses == "<", 1.0, np.where(senses == ">", -1.0, 0.0))
    costs = rng.choice([-2.0, -1.0, 0.0, 1.0, 3.0], size=columns)
    return indptr, indices, data, senses, rhss, costs


def build_row_by_row(model, indptr, indices, data, senses, rhss, costs) -> None:
    model.add_variables(costs.size, lbs=[0.0] * costs.size, ubs=[10.0] * costs.size)
    spans = list(zip(indptr[:-1], indptr[1:]))
    model.add_constraints([indices[b:e].tolist() for b, e in spans], [data[b:e].tolist() for b, e in spans],
                          [0.0] * len(spans), senses.tolist(), rhss.tolist())
    model.set_objective(list(range(costs.size)), costs.tolist(), 0.0, 0)


def build_by_matrix(model, indptr, indices, data, senses, rhss, costs) -> None:
    # Named as the row-by-row methods name them, so that the files can be compared.
    model.add_matrix_variables(costs.size, lbs=0.0, ubs=10.0, names=[f"x{j}" for j in range(costs.size)])
    model.add_matrix_constraints((indptr, indices, data), senses, rhss, names=[f"c{i}" for i in range(senses.size)])
    model.set_matrix_objective(costs, maximize=False)


@pytest.mark.parametrize("seed", range(8))
def test_the_matrix_path_builds_the_model_the_row_methods_build(solver_path, tmp_path, seed):
    arrays = random_model(seed)
    results = []
    for build in (build_row_by_row, build_by_matrix):
        model = velarix_gurobi.Model(dll_path=solver_path)
        model.set_optimizer_attr("Silent", True)
        build(model, *arrays)
        path = tmp_path / f"{build.__name__}.lp"
        model.write(str(path))
        assert model.optimize() == 1
        results.append((path.read_text(), model.get_attr("NumNZs"), model.get_objective_value()))
    (row_file, row_nonzeros, row_optimum), (matrix_file, matrix_nonzeros, matrix_optimum) = results
    assert matrix_file == row_file
    assert matrix_nonzeros == row_nonzeros
    assert matrix_optimum == pytest.approx(row_optimum, rel=1e-9, abs=1e-9)


def gurobipy_names_and_nonzeros(build) -> tuple[list[str], list[str], int]:
    gp = pytest.importorskip("gurobipy")
    with gp.Env(params={"OutputFlag": 0}) as env, gp.Model(env=env) as reference:
        build(gp, reference)
        reference.update()
        return ([v.VarName for v in reference.getVars()], [c.ConstrName for c in reference.getConstrs()],
                reference.NumNZs)


# Repeats in rows 0 (summed) and 1 (summed to nothing).
REPEATING = csr([0, 3, 5, 5], [0, 0, 2, 1, 1], [1.0, 2.0, 3.0, 4.0, -4.0], shape=(3, 3))


def test_default_names_and_summed_repeats_are_gurobis(engine_path):
    """Unnamed variables are C<index>, unnamed rows R<index>, as Gurobi names them, and
    keep those names when earlier ones are removed; repeated columns are summed."""

    def reference(gp, m) -> None:
        x = m.addMVar(3)
        m.addVar(name="x3")
        m.update()
        m.addMConstr(REPEATING, x, "<", np.ones(3))
        m.addLConstr(gp.LinExpr([1.0], [m.getVars()[3]]), "<", 1.0, name="c3")
        m.update()
        m.addMConstr(REPEATING[:1], x, ">", np.zeros(1))

    expected = gurobipy_names_and_nonzeros(reference)

    model = velarix_gurobi.Model(dll_path=engine_path)
    assert model.add_matrix_variables(3) == range(0, 3)
    model.add_variable("x")
    assert model.add_matrix_constraints(REPEATING, "<", 1.0) == range(0, 3)
    model.add_constraint([3], [1.0], 0.0, "<", 1.0)
    model.add_matrix_constraints(REPEATING[:1], ">", 0.0)
    model.update()
    assert (model.get_var_attr("VarName")[:3], model.get_constr_attr("ConstrName")) == (
        expected[0][:3], expected[1][:3] + ["c3"] + expected[1][4:])
    assert model.get_attr("NumNZs") == expected[2]

    def removed(gp, m) -> None:
        reference(gp, m)
        m.update()
        m.remove([m.getVars()[0], m.getConstrs()[1]])

    after = gurobipy_names_and_nonzeros(removed)
    model.remove_variables([0])
    model.remove_constraints([1])
    model.update()
    assert model.get_var_attr("VarName") == [after[0][0], after[0][1], "x_0"]
    assert model.get_constr_attr("ConstrName") == after[1][:2] + ["c3"] + after[1][3:]
    assert model.get_attr("NumNZs") == after[2]


# --- any input: a range and one call, or a refusal and nothing -------------------------

from hypothesis import HealthCheck, given, settings  # noqa: E402
from hypothesis import strategies as st  # noqa: E402

INDEX = st.one_of(st.integers(-2, 6), st.sampled_from([2**31, 2**63]))
VALUE = st.one_of(st.floats(allow_nan=True, allow_infinity=True), st.sampled_from([1e308, -1e308, 0.0]))
ARRAY_KINDS = st.sampled_from(["list", "int32", "int64", "uint32", "float64"])


def as_kind(values: list, kind: str):
    if kind == "list":
        return values
    try:
        return np.array(values, dtype=kind)
    except (OverflowError, ValueError):
        return values


# One model for every example: each checks the counter it finds against the one it leaves.
@settings(max_examples=300, deadline=None, derandomize=True, suppress_health_check=[HealthCheck.function_scoped_fixture])
@given(indptr=st.lists(INDEX, max_size=5), indices=st.lists(INDEX, max_size=6), data=st.lists(VALUE, max_size=6),
       kinds=st.tuples(ARRAY_KINDS, ARRAY_KINDS), senses=st.sampled_from(["<", ["=", ">", "<"], "?"]),
       shape=st.one_of(st.none(), st.tuples(st.integers(0, 5), st.integers(0, 6))),
       cuts=st.one_of(st.none(), st.lists(st.integers(0, 6), max_size=4)))
def test_any_matrix_is_added_whole_or_refused_with_nothing_changed(model4, fake, indptr, indices, data, kinds,
                                                                  senses, shape, cuts):
    if cuts is not None:
        # Row starts that fit the entries: the other checks get their turn.
        indptr = [0, *sorted(min(cut, len(indices)) for cut in cuts), len(indices)]
        data = (data + [1.0] * len(indices))[:len(indices)]
    fake.clear_log()
    before = model4.add_constraint([], [], 0.0, "<", 0.0)
    fake.clear_log()
    arrays = (as_kind(indptr, kinds[0]), as_kind(indices, kinds[1]), data)
    matrix = arrays
    if shape is not None:
        try:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                matrix = sp.csr_matrix((np.asarray(data, dtype=float), np.asarray(indices), np.asarray(indptr)),
                                       shape=shape, copy=False)
        except Exception:
            return  # scipy itself refuses to hold it
    try:
        rows = model4.add_matrix_constraints(matrix, senses, 1.0)
    except (ValueError, TypeError, OverflowError):
        assert fake.calls() == []
        assert model4.add_constraint([], [], 0.0, "<", 0.0) == before + 1
        return
    assert rows == range(before + 1, before + 1 + len(rows))
    if len(rows) == 0:
        assert fake.calls() == []
        return
    (call,) = fake.calls()
    assert call["result"] == 0 and call["numconstrs"] == len(rows)
    assert all(0 <= column < 4 for column in call["cind"] or [])
    assert all(math.isfinite(value) for value in call["cval"] or [])
