"""update, optimize and the two result readers, against the fake solver (and the engine where only a solve shows it)."""

from __future__ import annotations

import math

import pytest

import velarix_gurobi
from fake_solver import FakeSolver
from solver_contract import ERROR


# update ---------------------------------------------------------------------


def test_update_calls_the_solver_once_and_returns_none(model, fake: FakeSolver) -> None:
    assert model.update() is None
    assert fake.fns() == ["GRBupdatemodel"]
    assert fake.calls()[0]["result"] == 0


@pytest.mark.parametrize("code", [17, -1])
def test_update_failure_names_the_code_and_leaves_the_model_usable(model, fake: FakeSolver, code: int) -> None:
    fake.set_result("GRBupdatemodel", code)
    with pytest.raises(RuntimeError) as caught:
        model.update()
    assert str(caught.value) == f'Msg("Failed to update model: {code}")'

    fake.set_result("GRBupdatemodel", 0)
    assert model.update() is None
    assert model.add_variable() == 0


# optimize -------------------------------------------------------------------


@pytest.mark.parametrize(
    ("solver_status", "expected"),
    [
        (2, 1),  # optimal
        (3, 2),  # infeasible
        (5, 3),  # unbounded
        (13, 4),  # suboptimal
        (1, 0),  # loaded
        (4, 0),  # infeasible or unbounded: not told apart
        (9, 0),  # time limit
        (11, 0),  # interrupted
        (0, 0),  # not a status the solver uses
    ],
)
def test_optimize_maps_the_solver_status(model, fake: FakeSolver, solver_status: int, expected: int) -> None:
    fake.set_int_attr("Status", solver_status)
    status = model.optimize()
    assert type(status) is int and status == expected
    assert fake.fns() == ["GRBoptimize", "GRBgetintattr"]
    read = fake.calls("GRBgetintattr")[0]
    assert read["attrname"] == "Status"
    assert read["preset"] == 0  # the out-value starts defined, whatever the library does with it


@pytest.mark.parametrize("code", [23, -3])
def test_optimize_failure_reports_the_code_and_skips_the_status(model, fake: FakeSolver, code: int) -> None:
    fake.set_int_attr("Status", 2)
    fake.set_result("GRBoptimize", code)
    with pytest.raises(RuntimeError) as caught:
        model.optimize()
    assert str(caught.value) == f'Optimization error: Msg("Gurobi optimization failed: {code}")'
    assert fake.fns() == ["GRBoptimize"]

    fake.set_result("GRBoptimize", 0)
    assert model.optimize() == 1


def test_optimize_fails_when_the_status_cannot_be_read(model, fake: FakeSolver) -> None:
    # No Status value set: the fake answers the read with "data not available".
    with pytest.raises(RuntimeError) as caught:
        model.optimize()
    assert str(caught.value) == 'Optimization error: Msg("Failed to get status")'
    assert fake.calls("GRBgetintattr")[0]["result"] == ERROR.DATA_NOT_AVAILABLE


# The readers ------------------------------------------------------------------


def test_readers_give_none_before_a_solution_exists(model, fake: FakeSolver) -> None:
    model.add_variables(2)
    fake.clear_log()
    assert model.get_objective_value() is None
    assert model.get_var_value(1) is None
    objective, value = fake.calls()
    assert (objective["fn"], objective["attrname"], objective["preset"]) == ("GRBgetdblattr", "ObjVal", 0.0)
    assert (value["fn"], value["attrname"], value["element"], value["preset"]) == (
        "GRBgetdblattrelement",
        "X",
        1,
        0.0,
    )


def test_readers_give_the_solution(model, fake: FakeSolver) -> None:
    model.add_variables(3)
    fake.set_int_attr("Status", 2)
    fake.set_dbl_attr("ObjVal", -12.5)
    for column, x in enumerate([1.5, 0.0, -2.25]):
        fake.set_dbl_attr_element("X", column, x)
    assert model.optimize() == 1
    fake.clear_log()

    assert model.get_objective_value() == -12.5
    assert [model.get_var_value(i) for i in range(3)] == [1.5, 0.0, -2.25]
    assert model.get_var_value(var_id=2) == -2.25
    assert [c["element"] for c in fake.calls("GRBgetdblattrelement")] == [0, 1, 2, 2]


@pytest.mark.parametrize("var_id", [2, 3, 2**31, 2**32, 2**32 + 1, 2**64 - 1])
def test_get_var_value_of_an_id_past_the_variables_asks_the_solver_nothing(
    model, fake: FakeSolver, var_id: int
) -> None:
    # 2**32 + 1 would become column 1 if the id were cut to a C int.
    model.add_variables(2)
    fake.set_dbl_attr_element("X", 0, 4.0)
    fake.set_dbl_attr_element("X", 1, 5.0)
    fake.clear_log()
    assert model.get_var_value(var_id) is None
    assert fake.fns() == []


def test_get_var_value_accepts_bool_and_index_objects(model, fake: FakeSolver) -> None:
    class Column:
        def __index__(self) -> int:
            return 0

    model.add_variables(2)
    fake.set_dbl_attr_element("X", 0, 7.0)
    fake.set_dbl_attr_element("X", 1, 8.0)
    assert model.get_var_value(True) == 8.0
    assert model.get_var_value(False) == 7.0
    assert model.get_var_value(Column()) == 7.0


@pytest.mark.parametrize(
    ("var_id", "error", "message"),
    [
        (-1, OverflowError, None),
        (2**64, OverflowError, None),
        (1.5, TypeError, "argument 'var_id': "),
        ("0", TypeError, "argument 'var_id': "),
        (None, TypeError, "argument 'var_id': "),
    ],
)
def test_get_var_value_refuses_ids_that_are_not_unsigned_64_bit(
    model, fake: FakeSolver, var_id, error: type, message: str | None
) -> None:
    model.add_variables(2)
    fake.clear_log()
    with pytest.raises(error) as caught:
        model.get_var_value(var_id)
    if message is not None:
        assert str(caught.value).startswith(message)
    else:
        assert not str(caught.value).startswith("argument")
    assert fake.fns() == []


def test_get_var_value_argument_errors(model) -> None:
    with pytest.raises(TypeError, match="missing 1 required positional argument: 'var_id'"):
        model.get_var_value()
    with pytest.raises(TypeError, match="got an unexpected keyword argument 'id'"):
        model.get_var_value(id=0)
    with pytest.raises(TypeError):
        model.get_objective_value(0)


@pytest.mark.parametrize("objective, solutions, expected", [
    (math.inf, 0, None),  # minimising, stopped before any solution: the solver reads +inf
    (-math.inf, 0, None),
    (math.inf, 1, math.inf),  # a solution exists: its value, whatever it is
])
def test_objective_of_a_solve_that_found_no_solution_is_none(model, fake: FakeSolver, objective, solutions,
                                                            expected) -> None:
    fake.set_dbl_attr("ObjVal", objective)
    fake.set_int_attr("SolCount", solutions)
    assert model.get_objective_value() == expected
    assert model.get_attr("ObjVal") == expected


def test_objective_after_a_time_limit_without_a_solution_is_none_on_the_engine(engine_path: str) -> None:
    model = velarix_gurobi.Model(dll_path=engine_path)
    model.set_optimizer_attr("Silent", True)
    x = model.add_variables(30, vtypes=["I"] * 30, ubs=[10.0] * 30)
    for k in range(8):
        model.add_constraint(x, [float((7 * i + 3 * k) % 11 + 1) for i in range(30)], 0.0, "=", 97.0 + k)
    model.set_objective(x, [1.0] * 30, 0.0, 0)
    model.set_optimizer_attr("TimeLimit", 0.0)
    assert model.optimize() == 0
    assert (model.get_attr("Status"), model.get_attr("SolCount")) == (9, 0)
    assert model.get_objective_value() is None
    assert model.get_attr("ObjVal") is None
