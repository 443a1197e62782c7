"""Whole models solved by a real solver: the HiGHS engine, and Gurobi.

Each test runs on the engine always and on Gurobi where a license lets this
module start an environment (without one, only the Gurobi half skips). The
expected statuses are Gurobi's, as observed through gurobipy. Every model is
made silent so the solver's log does not flood the test output.
"""

from __future__ import annotations

import random
import time

import pytest

MAXIMIZE, MINIMIZE = 1, 0
OPTIMAL, INFEASIBLE, UNBOUNDED, OTHER = 1, 2, 3, 0


@pytest.fixture
def solver_model(solver_path: str):
    import velarix_gurobi

    model = velarix_gurobi.Model(name="end_to_end", dll_path=solver_path)
    model.set_optimizer_attr("Silent", True)
    return model


def wyndor(model, objective_constant: float = 0.0) -> tuple[int, int]:
    """max 3x + 5y with x <= 4, 2y <= 12, 3x + 2y <= 18: optimum 36 at (2, 6)."""
    x = model.add_variable(name="x", ub=4.0)
    y = model.add_variable(name="y")
    model.add_constraint([y], [2.0], 0.0, "<", 12.0, name="plant2")
    # Written with a constant on the left: 3x + 2y + 2 <= 20.
    model.add_constraint([x, y], [3.0, 2.0], 2.0, "<", 20.0, name="plant3")
    model.set_objective([x, y], [3.0, 5.0], objective_constant, MAXIMIZE)
    return x, y


def test_lp_optimum_and_values(solver_model) -> None:
    x, y = wyndor(solver_model, objective_constant=10.0)
    assert solver_model.get_objective_value() is None  # nothing solved yet

    assert solver_model.optimize() == OPTIMAL
    assert solver_model.get_objective_value() == pytest.approx(46.0)
    assert solver_model.get_var_value(x) == pytest.approx(2.0)
    assert solver_model.get_var_value(y) == pytest.approx(6.0)
    assert solver_model.get_var_value(2) is None


def test_mip_optimum_differs_from_its_relaxation(solver_model) -> None:
    # The relaxation peaks at (3, 1.5) with 21; the best integer point is (4, 0) with 20.
    solver_model.set_optimizer_attr("MIPGap", 0)
    x, y = solver_model.add_variables(2, names=["x", "y"], vtypes=["I", "I"])
    solver_model.add_constraints(
        [[x, y], [x, y]], [[6.0, 4.0], [1.0, 2.0]], [0.0, 0.0], ["<", "<"], [24.0, 6.0]
    )
    solver_model.set_objective([x, y], [5.0, 4.0], 0.0, MAXIMIZE)

    assert solver_model.optimize() == OPTIMAL
    assert solver_model.get_objective_value() == pytest.approx(20.0)
    assert [solver_model.get_var_value(x), solver_model.get_var_value(y)] == pytest.approx([4.0, 0.0])


def test_binary_variables_and_equality_rows(solver_model) -> None:
    # Pick exactly two of four items at the least cost: the two cheapest, 1 + 2.
    picks = solver_model.add_variables(4, vtypes=["B"] * 4, ubs=[1.0] * 4)
    solver_model.add_constraint(picks, [1.0] * 4, 0.0, "=", 2.0)
    solver_model.set_objective(picks, [4.0, 1.0, 3.0, 2.0], 0.0, MINIMIZE)

    assert solver_model.optimize() == OPTIMAL
    assert solver_model.get_objective_value() == pytest.approx(3.0)
    assert [solver_model.get_var_value(p) for p in picks] == pytest.approx([0.0, 1.0, 0.0, 1.0])


def test_infeasible_model(solver_model) -> None:
    # Without dual reductions the solver must say infeasible, not "infeasible or unbounded".
    solver_model.set_optimizer_attr("DualReductions", 0)
    x, y = solver_model.add_variables(2)
    solver_model.add_constraint([x, y], [1.0, 1.0], 0.0, "<", 1.0)
    solver_model.add_constraint([x, y], [1.0, 1.0], 0.0, ">", 3.0)
    solver_model.set_objective([x], [1.0], 0.0, MINIMIZE)

    assert solver_model.optimize() == INFEASIBLE
    assert solver_model.get_objective_value() is None


@pytest.mark.parametrize(("dual_reductions", "expected"), [(None, OTHER), (0, UNBOUNDED)])
def test_unbounded_model(solver_model, dual_reductions: int | None, expected: int) -> None:
    # x only helps the >= row and lowers the cost without end. With dual
    # reductions presolve sees that and answers "infeasible or unbounded",
    # which has no status of its own here.
    if dual_reductions is not None:
        solver_model.set_optimizer_attr("DualReductions", dual_reductions)
    x, y = solver_model.add_variables(2)
    solver_model.add_constraint([x, y], [1.0, 1.0], 0.0, ">", 1.0)
    solver_model.set_objective([x], [-1.0], 0.0, MINIMIZE)

    assert solver_model.optimize() == expected


# s on [2, 5] semi-continuous takes 0 or a value in [2, 5]; semi-integer, 0 or a whole one.
@pytest.mark.parametrize(
    ("vtype", "sense", "row", "expected"),
    [
        ("S", MINIMIZE, (">", 1.0), 2.0),  # 0 breaks the row, so the range's low end
        ("S", MAXIMIZE, ("<", 1.5), 0.0),  # no part of the range fits, so the zero option
        ("S", MAXIMIZE, ("<", 4.5), 4.5),
        ("N", MAXIMIZE, ("<", 3.5), 3.0),  # whole numbers only
        ("N", MINIMIZE, (">", 2.5), 3.0),
    ],
)
def test_semi_continuous_and_semi_integer_variables(
    solver_model, vtype: str, sense: int, row: tuple[str, float], expected: float
) -> None:
    s = solver_model.add_variable(name="s", vtype=vtype, lb=2.0, ub=5.0)
    solver_model.add_constraint([s], [1.0], 0.0, row[0], row[1])
    solver_model.set_objective([s], [1.0], 0.0, sense)

    assert solver_model.optimize() == OPTIMAL
    assert solver_model.get_var_value(s) == pytest.approx(expected, abs=1e-6)
    assert solver_model.get_objective_value() == pytest.approx(expected, abs=1e-6)


def market_split(model, rows: int, columns: int, seed: int) -> None:
    """Split 0/1 items so each row's weights halve exactly, as nearly as possible.

    Tiny, yet branch and bound needs a very long time to close these: the LP
    bound stays 0 while an exact split almost never exists.
    """
    rng = random.Random(seed)
    x = model.add_variables(columns, vtypes=["B"] * columns, ubs=[1.0] * columns)
    over = model.add_variables(rows)
    under = model.add_variables(rows)
    for i in range(rows):
        weights = [float(rng.randint(0, 99)) for _ in range(columns)]
        model.add_constraint(
            x + [over[i], under[i]], weights + [-1.0, 1.0], 0.0, "=", float(sum(weights) // 2)
        )
    model.set_objective(over + under, [1.0] * (2 * rows), 0.0, MINIMIZE)


@pytest.mark.parametrize("limit", [0, 0.0, 0.1])
def test_time_limit_stops_a_hard_mip(solver_model, limit: float) -> None:
    market_split(solver_model, rows=5, columns=40, seed=7)
    solver_model.set_optimizer_attr("TimeLimit", limit)

    started = time.monotonic()
    assert solver_model.optimize() == OTHER
    assert time.monotonic() - started < 30.0


def test_a_changed_model_solves_again(solver_model) -> None:
    x, y = wyndor(solver_model)
    assert solver_model.optimize() == OPTIMAL
    assert solver_model.get_objective_value() == pytest.approx(36.0)

    solver_model.add_constraint([x, y], [1.0, 1.0], 0.0, "<", 7.0, name="labour")
    solver_model.update()
    assert solver_model.optimize() == OPTIMAL
    assert solver_model.get_objective_value() == pytest.approx(33.0)
    assert [solver_model.get_var_value(x), solver_model.get_var_value(y)] == pytest.approx([1.0, 6.0])

    # A new objective replaces the old one whole: y's coefficient is gone.
    solver_model.set_objective([x], [1.0], 0.0, MAXIMIZE)
    assert solver_model.optimize() == OPTIMAL
    assert solver_model.get_objective_value() == pytest.approx(4.0)
    assert solver_model.get_var_value(x) == pytest.approx(4.0)


def test_parameters_reach_the_solver(solver_path: str, tmp_path) -> None:
    import velarix_gurobi

    model = velarix_gurobi.Model(dll_path=solver_path)
    # OutputFlag 0 would silence the log file too; keep the console quiet instead.
    model.set_optimizer_attr("LogToConsole", 0)
    log = tmp_path / "solve.log"
    model.set_optimizer_attr("LogFile", str(log))
    model.set_optimizer_attr("Threads", 1)
    wyndor(model)
    assert model.optimize() == OPTIMAL
    assert log.stat().st_size > 0

    with pytest.raises(RuntimeError) as caught:
        model.set_optimizer_attr("NoSuchParam", 1)
    assert str(caught.value) == "argument 'attr': unknown parameter 'NoSuchParam'"
