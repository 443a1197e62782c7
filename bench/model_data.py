"""The benchmark model, generated once per process, as numpy arrays and as
the Python lists a user would hand over.

N variables: lower bound 0, upper bound 1 + i % 100, type "I" for every tenth
and "C" otherwise. N rows of three terms: row i is
x[i] - 2 x[(i+1)%N] + 0.5 x[(i+7)%N] with the senses "<", ">", "=" in turn and
right-hand side i % 10. baseline.cpp and highs_floor.cpp generate the same.
Names are left to each package's defaults everywhere.
"""

from __future__ import annotations

from dataclasses import dataclass
from typing import Any

import numpy as np

SENSES = np.array(["<", ">", "="])
COEFFS = np.array([1.0, -2.0, 0.5])


@dataclass
class ModelArrays:
    n: int
    lb: np.ndarray  # float64 (n,)
    ub: np.ndarray  # float64 (n,)
    vtype: list[str]  # "I" or "C", one per variable
    cols: np.ndarray  # int32 (n, 3)
    coeffs: np.ndarray  # float64 (n, 3)
    consts: np.ndarray  # float64 (n,)
    sense: np.ndarray  # str (n,)
    rhs: np.ndarray  # float64 (n,)

    @classmethod
    def generate(cls, n: int) -> ModelArrays:
        i = np.arange(n, dtype=np.int64)
        cols = np.stack([i, (i + 1) % n, (i + 7) % n], axis=1).astype(np.int32)
        return cls(
            n=n,
            lb=np.zeros(n),
            ub=(1 + i % 100).astype(np.float64),
            vtype=np.where(i % 10 == 0, "I", "C").tolist(),
            cols=cols,
            coeffs=np.ascontiguousarray(np.broadcast_to(COEFFS, (n, 3))),
            consts=np.zeros(n),
            sense=SENSES[i % 3],
            rhs=(i % 10).astype(np.float64),
        )

    def ranges(self, batch: int) -> list[slice]:
        return [slice(first, min(first + batch, self.n)) for first in range(0, self.n, batch)]

    def variable_batches(self, batch: int, as_numpy: bool) -> list[dict[str, Any]]:
        """Keyword arguments of one add_variables call per batch: lists, or
        arrays (the types as one-character strings)."""
        out = []
        for part in self.ranges(batch):
            lbs, ubs = self.lb[part], self.ub[part]
            out.append({
                "n": part.stop - part.start,
                "lbs": lbs if as_numpy else lbs.tolist(),
                "ubs": ubs if as_numpy else ubs.tolist(),
                "vtypes": np.array(self.vtype[part]) if as_numpy else self.vtype[part],
            })
        return out

    def constraint_batches(self, batch: int, as_numpy: bool) -> list[dict[str, Any]]:
        """Keyword arguments of one add_constraints call per batch: lists of
        per-row lists, or arrays (2-D for fs_vars and fs_coeffs, one-character
        strings for senses)."""
        out = []
        for part in self.ranges(batch):
            arrays = (self.cols[part], self.coeffs[part], self.consts[part], self.rhs[part])
            fs_vars, fs_coeffs, fs_consts, rhss = arrays if as_numpy else (a.tolist() for a in arrays)
            out.append({
                "fs_vars": fs_vars,
                "fs_coeffs": fs_coeffs,
                "fs_consts": fs_consts,
                "senses": self.sense[part] if as_numpy else self.sense[part].tolist(),
                "rhss": rhss,
            })
        return out

    def row_bounds(self) -> tuple[np.ndarray, np.ndarray]:
        """Senses and right-hand sides as the row lower and upper bounds HiGHS takes."""
        lower = np.where(self.sense == "<", -np.inf, self.rhs)
        upper = np.where(self.sense == ">", np.inf, self.rhs)
        return lower, upper

    @staticmethod
    def batch_bytes(first: int, rows: int) -> int:
        """The bytes of the arrays one batch call hands the solver for rows
        first .. first + rows - 1:
        row starts (int), column indices (int), coefficients (double), senses
        (char), right-hand sides (double), and the default names ("c<index>",
        NUL-terminated, with a pointer each)."""
        terms = 3 * rows
        names = sum(len(f"c{index}") + 1 + 8 for index in range(first, first + rows))
        return 4 * rows + 4 * terms + 8 * terms + rows + 8 * rows + names
