"""Solving LPs and MIPs: statuses, objective values and solutions."""

import pytest
from engine_driver import Model


def knapsack(model: Model, vtype: str) -> None:
    # max x0 + 2 x1 + 3 x2  s.t.  x0 + x1 + x2 <= 7.5, 0 <= x <= 10
    assert model.add_vars(3, lb=[0, 0, 0], ub=[10, 10, 10], vtype=vtype) == 0
    model.set_objective([1, 2, 3], sense=-1)
    assert model.add_constr([0, 1, 2], [1, 1, 1], "<", 7.5) == 0


@pytest.mark.parametrize(
    ("vtype", "objective", "x"),
    [("CCC", 22.5, [0, 0, 7.5]), ("III", 21.0, [0, 0, 7]), ("CII", 21.5, [0.5, 0, 7])],
)
def test_lp_and_mip_optimum(model: Model, vtype: str, objective: float, x: list[float]) -> None:
    knapsack(model, vtype)
    assert model.optimize() == 2
    assert model.dbl_attr("ObjVal") == pytest.approx(objective)
    assert model.array("X", 3) == pytest.approx(x)
    assert model.int_attr("SolCount") == 1
    assert model.int_attr("IsMIP") == (vtype != "CCC")
    assert model.dbl_attr("ObjBound") == pytest.approx(objective)
    assert model.dbl_attr("Runtime") >= 0.0


def test_objective_constant_and_empty_model(model: Model) -> None:
    # A model with only an objective constant solves to that constant.
    model.set_objective([], constant=4.5)
    assert model.optimize() == 2
    assert model.dbl_attr("ObjVal") == 4.5
    assert model.int_attr("SolCount") == 1
