"""Every method of velarix_gurobi.Model, called the way its type stub allows.

test_typing.py type-checks this file with ``mypy --strict``; nothing runs it.
Each result goes through ``assert_type``, so a wrong return type in the stub
fails the check as surely as a wrong parameter type.
"""

from __future__ import annotations

from fractions import Fraction
from typing import TYPE_CHECKING, Optional

import velarix_gurobi
from velarix_gurobi import Model

if TYPE_CHECKING:
    from typing_extensions import assert_type

OPTIMAL = 1


def build_and_solve(library: str) -> Optional[float]:
    model = Model()
    named = Model("plan", dll_path=library)
    positional = velarix_gurobi.Model(None, library)
    del named, positional

    first = model.add_variable()
    assert_type(first, int)
    second = model.add_variable(name="y", vtype="I", lb=0, ub=10.5)
    ids = model.add_variables(3)
    assert_type(ids, list[int])
    more = model.add_variables(
        2, names=("a", "b"), vtypes=["B", "C"], lbs=[0, Fraction(1, 2)], ubs=[1.0, float("inf")]
    )
    model.add_variables(n=0, names=None, vtypes=None, lbs=None, ubs=None)

    row = model.add_constraint([first, second], [1.0, 2], 0, "<", 4.0)
    assert_type(row, int)
    model.add_constraint(vars=ids, coeffs=[1, 1, 1], constant=-1.5, sense=">", rhs=0, name="cover")
    rows = model.add_constraints(
        [[first], more], [[1.0], [2.0, 3.0]], (0.0, 0.0), ["=", "<"], [1.0, 5.0], names=["fix", "cap"]
    )
    assert_type(rows, list[int])
    model.add_constraints(fs_vars=[], fs_coeffs=[], fs_consts=[], senses=[], rhss=[], names=None)

    model.set_objective([first, second], [3.0, 1], 0.5, 1)
    model.set_objective(vars=[], coeffs=[], constant=0, sense=True)

    model.set_optimizer_attr("Silent", True)
    model.set_optimizer_attr("TimeLimit", 30)
    model.set_optimizer_attr("MIPGap", 1e-4)
    model.set_optimizer_attr("Threads", 2)
    model.set_optimizer_attr(attr="LogFile", value="solve.log")

    model.update()
    status = model.optimize()
    assert_type(status, int)
    if status != OPTIMAL:
        return None
    assert_type(model.get_var_value(first), Optional[float])
    assert_type(model.get_var_value(var_id=second), Optional[float])
    objective = model.get_objective_value()
    assert_type(objective, Optional[float])
    return objective


def catch_construction_failure(library: str) -> str:
    """The fatal construction failure is no module attribute: it is caught as BaseException."""
    try:
        Model(dll_path=library)
    except BaseException as error:
        if type(error).__name__ != "InternalFailure":
            raise
        return str(error)
    return ""
