"""Models that an older HiGHS (1.15.1) solved wrongly while calling its answer optimal.

Each is a small MIP, in regressions/, with the optimum that Gurobi and HiGHS
1.16.1 agree on; HiGHS 1.15.1 reports a worse objective as optimal on both.
They run on the engine with the HiGHS it ships with, and on Gurobi where a
license lets this module start an environment.
"""

from __future__ import annotations

from pathlib import Path

import pytest

import velarix_gurobi
from test_examples import example

REGRESSIONS = Path(__file__).resolve().parent / "regressions"
OPTIMAL = 1


@pytest.mark.parametrize(
    ("name", "parameters", "optimum"),
    [
        # 1.15.1: -334.982458 with default settings (its presolve loses the optimum).
        ("mip-presolve", {}, -340.67758),
        # 1.15.1: -338.811083 with these settings (right with IntFeasTol 1e-5); a maximisation.
        ("mip-tight-tolerance", {"IntFeasTol": 1e-9, "MIPGap": 0}, -338.5766546418),
    ],
)
def test_regression_model_reaches_its_optimum(name: str, parameters: dict[str, float], optimum: float,
                                              solver_path: str) -> None:
    mps = example("mps_model")
    problem = mps.read_mps(REGRESSIONS / f"{name}.mps")
    model = velarix_gurobi.Model(name=name, dll_path=solver_path)
    model.set_optimizer_attr("Silent", True)
    for parameter, value in parameters.items():
        model.set_optimizer_attr(parameter, value)
    mps.build_model(model, problem)

    assert model.optimize() == OPTIMAL
    assert model.get_objective_value() == pytest.approx(optimum, rel=1e-7)
