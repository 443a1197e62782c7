"""Every method of velarix_gurobi.Model called with NumPy arrays and scalars.

test_typing.py type-checks this file with ``mypy --strict`` beside
typed_usage.py; nothing runs it. It shows that the stub takes what the module
takes: arrays of ids and values, 2-D arrays of rows, NumPy scalars, and other
sequences that are not lists (tuples, ranges, array.array, memoryview).
"""

from __future__ import annotations

import array
from typing import TYPE_CHECKING, Literal, Optional

import numpy as np
import numpy.typing as npt

from velarix_gurobi import Model

if TYPE_CHECKING:
    from typing_extensions import assert_type


def solve_with_arrays(library: str) -> Optional[float]:
    model = Model("arrays", dll_path=library)
    size = np.int64(4)

    ids = model.add_variables(
        size,
        names=np.array(["a", "b", "c", "d"]),
        vtypes=np.array(["C", "C", "I", "B"]),
        lbs=np.zeros(4),
        ubs=np.full(4, 10.0),
    )
    assert_type(ids, list[int])
    first = model.add_variable(name="e", vtype="C", lb=np.float64(0.0), ub=np.float32(5.0))

    columns: npt.NDArray[np.int64] = np.asarray(ids, dtype=np.int64)
    weights: npt.NDArray[np.float64] = np.linspace(1.0, 2.0, 4)
    row = model.add_constraint(columns, weights, np.float64(0.5), "<", np.float64(12.0))
    assert_type(row, int)
    model.add_constraint(np.arange(2, dtype=np.int32), np.ones(2), 0, ">", np.int64(1), name="low")

    sense: Literal["<", "=", ">"] = "="
    model.add_constraint((first,), array.array("d", [1.0]), 0.0, sense, 2.0)
    # A sense as data gives it: plain text, checked when the call runs.
    read_sense: str = "<=,>=".split(",")[0][:1]
    model.add_constraint([first], [1.0], 0.0, read_sense, 3.0)
    model.add_constraints([[first]], [[1.0]], [0.0], [read_sense], [4.0])
    model.add_constraint(memoryview(array.array("q", [0, 1])), [1.0, -1.0], 0.0, "<", 0.0)

    rows = model.add_constraints(
        fs_vars=np.array([[0, 1], [2, 3]]),
        fs_coeffs=np.ones((2, 2)),
        fs_consts=np.zeros(2),
        senses=["<", ">"],
        rhss=np.array([8.0, 1.0]),
        names=np.array(["cap", "need"]),
    )
    assert_type(rows, list[int])
    model.add_constraints(
        [np.arange(2), np.array([1, 2, 3])], [np.ones(2), np.ones(3)], (0.0, 0.0), ("<", "="), range(2)
    )

    model.set_objective(columns, np.array([3.0, 1.0, 2.0, 4.0]), np.float64(0.0), np.int32(1))
    model.set_objective(range(4), np.ones(4), 0, 0)

    model.set_optimizer_attr("Silent", np.bool_(True))
    model.set_optimizer_attr("TimeLimit", np.float64(30.0))
    model.set_optimizer_attr("Threads", np.int64(2))

    # The matrix path: ranges back, ready to pass on.
    block = model.add_matrix_variables(3, objs=np.ones(3), lbs=0.0, ubs=np.full(3, 5.0), vtypes="I")
    assert_type(block, range)
    indptr: npt.NDArray[np.int32] = np.array([0, 2, 3], dtype=np.int32)
    matrix_rows = model.add_matrix_constraints(
        (indptr, np.array([block[0], block[2], 1]), np.array([1.0, 2.0, 3.0])), "<", np.array([4.0, 5.0])
    )
    assert_type(matrix_rows, range)
    model.add_matrix_constraints((range(2), [0], [1.0]), [">"], 0.0, names=["floor"])
    model.set_matrix_objective(np.full(3, 2.0), ids=block, constant=np.float64(1.0), maximize=False)
    model.set_constr_attr("RHS", matrix_rows, np.array([6.0, 7.0]))

    model.update()
    if model.optimize() != 1:
        return None
    values = np.array([model.get_var_value(i) or 0.0 for i in np.arange(4)])
    # Bulk reads into the caller's arrays, on every Python the module serves (NumPy declares the buffer
    # protocol in its stubs only from 3.12 on).
    solution: npt.NDArray[np.float64] = np.empty(5)
    assert_type(model.get_var_attr("X", None, out=solution), npt.NDArray[np.float64])
    bounds: npt.NDArray[np.float64] = np.zeros(2)
    assert_type(model.get_constr_attr("RHS", [0, 1], bounds), npt.NDArray[np.float64])
    assert_type(model.get_var_attr("UB", out=array.array("d", [0.0] * 5)), array.array[float])
    assert_type(model.get_var_value(np.uint64(0)), Optional[float])
    del values
    return model.get_objective_value()
