"""The three models that peers publish benchmarks on, as plain arrays that
every contender builds from: the same columns, rows and objective, in the same
order.

- lp: pyoptinterface's LP benchmark. x and y free, each N x N; rows
  x_ij - y_ij >= i and x_ij + y_ij >= 0; minimise 2 sum(x) + sum(y).
  Optimum N^2 (N - 1) / 4 (x_ij = i/2, y_ij = -i/2).
- pmedian: N locations and N customers, P = 1, d[n,m] = 1 + 1/(n+m+1);
  minimise sum(d x) with sum_n x[n,m] = 1, x[n,m] - y[n] <= 0, sum(y) = P,
  x and y in [0, 1]. With P = 1 every x[n,m] equals y[n], so the optimum opens
  the last location alone: N + sum_m 1/(N+m).
- queens: n^2 binaries, minimise -sum(x); each row and column sums to 1, each
  diagonal of two squares or more sums to at most 1. Optimum -n for n >= 4.
"""

from __future__ import annotations

from dataclasses import dataclass

import numpy as np


@dataclass
class PublishedModel:
    name: str
    size: int
    lb: np.ndarray  # float64, one per column
    ub: np.ndarray
    vtype: np.ndarray  # '<U1': 'C' or 'B'
    obj: np.ndarray  # float64 cost per column
    starts: np.ndarray  # int64 CSR row starts, one more than the rows
    index: np.ndarray  # int32 column of each term
    value: np.ndarray  # float64 coefficient of each term
    sense: np.ndarray  # '<U1': '<', '>' or '='
    rhs: np.ndarray  # float64
    optimum: float | None  # the known optimum, None where solving is not part of the benchmark

    @property
    def n_cols(self) -> int:
        return len(self.lb)

    @property
    def n_rows(self) -> int:
        return len(self.rhs)

    def row_bounds(self) -> tuple[np.ndarray, np.ndarray]:
        """Row bounds as HiGHS takes them."""
        lower = np.where(self.sense == "<", -np.inf, self.rhs)
        upper = np.where(self.sense == ">", np.inf, self.rhs)
        return lower, upper

    def runs_of_equal_length(self) -> list[tuple[int, int, int]]:
        """(first row, stop row, terms per row) of each run of consecutive rows
        of the same length: the blocks a 2-D array can hold, in order."""
        lengths = np.diff(self.starts)
        edges = np.flatnonzero(np.diff(lengths)) + 1
        bounds = [0, *edges.tolist(), self.n_rows]
        return [(a, b, int(lengths[a])) for a, b in zip(bounds, bounds[1:]) if b > a]


def rows_from_blocks(blocks: list[tuple[np.ndarray, np.ndarray]]) -> tuple[np.ndarray, np.ndarray, np.ndarray]:
    """CSR arrays from blocks of (columns, coefficients), each a 2-D array of
    equal-length rows, kept in the order given."""
    index = np.concatenate([cols.ravel() for cols, _ in blocks]).astype(np.int32)
    value = np.concatenate([coeffs.ravel() for _, coeffs in blocks]).astype(np.float64)
    lengths = np.concatenate([np.full(len(cols), cols.shape[1], dtype=np.int64) for cols, _ in blocks])
    starts = np.zeros(len(lengths) + 1, dtype=np.int64)
    np.cumsum(lengths, out=starts[1:])
    return starts, index, value


def lp(size: int) -> PublishedModel:
    n = size * size
    x = np.arange(n, dtype=np.int32)
    y = x + n
    i = np.repeat(np.arange(size, dtype=np.float64), size)  # row i of x_ij, for each j
    pair = np.stack([x, y], axis=1)
    starts, index, value = rows_from_blocks([(pair, np.tile([1.0, -1.0], (n, 1))), (pair, np.ones((n, 2)))])
    return PublishedModel(
        "lp", size, lb=np.full(2 * n, -np.inf), ub=np.full(2 * n, np.inf), vtype=np.full(2 * n, "C"),
        obj=np.concatenate([np.full(n, 2.0), np.ones(n)]), starts=starts, index=index, value=value,
        sense=np.full(2 * n, ">"), rhs=np.concatenate([i, np.zeros(n)]), optimum=size * size * (size - 1) / 4)


def pmedian(size: int, p: int = 1) -> PublishedModel:
    n = size
    # x[l,m] is column l*n + m; y[l] is column n*n + l.
    ln, mn = np.meshgrid(np.arange(n), np.arange(n), indexing="ij")
    cost = 1.0 + 1.0 / (ln + mn + 1.0)
    x = np.arange(n * n, dtype=np.int32).reshape(n, n)
    y = n * n + np.arange(n, dtype=np.int32)
    assign = x.T.copy()  # row m: x[0,m] .. x[n-1,m]
    link = np.stack([x.ravel(), np.repeat(y, n)], axis=1)
    starts, index, value = rows_from_blocks([
        (assign, np.ones((n, n))),
        (link, np.tile([1.0, -1.0], (n * n, 1))),
        (y.reshape(1, n), np.ones((1, n))),
    ])
    sense = np.concatenate([np.full(n, "="), np.full(n * n, "<"), np.full(1, "=")])
    rhs = np.concatenate([np.ones(n), np.zeros(n * n), np.full(1, float(p))])
    optimum = n + float(np.sum(1.0 / (n + np.arange(n)))) if p == 1 else None
    cols = n * n + n
    return PublishedModel(
        "pmedian", size, lb=np.zeros(cols), ub=np.ones(cols), vtype=np.full(cols, "C"),
        obj=np.concatenate([cost.ravel(), np.zeros(n)]), starts=starts, index=index, value=value, sense=sense,
        rhs=rhs, optimum=optimum)


def queens(size: int) -> PublishedModel:
    n = size
    board = np.arange(n * n, dtype=np.int32).reshape(n, n)
    blocks = [(board, np.ones((n, n))), (board.T.copy(), np.ones((n, n)))]
    flipped = board[:, ::-1]
    for grid in (board, flipped):
        for offset in range(-(n - 2), n - 1):
            diagonal = np.diagonal(grid, offset).reshape(1, -1)
            blocks.append((diagonal, np.ones(diagonal.shape)))
    starts, index, value = rows_from_blocks(blocks)
    rows = len(starts) - 1
    sense = np.concatenate([np.full(2 * n, "="), np.full(rows - 2 * n, "<")])
    rhs = np.ones(rows)
    return PublishedModel(
        "queens", size, lb=np.zeros(n * n), ub=np.ones(n * n), vtype=np.full(n * n, "B"), obj=-np.ones(n * n),
        starts=starts, index=index, value=value, sense=sense, rhs=rhs, optimum=-float(n) if n >= 4 else None)


MODELS = {"lp": lp, "pmedian": pmedian, "queens": queens}

# What each model's benchmark times after the build: a full solve (checked
# against the optimum), the hand-over to the solver with TimeLimit 0, or nothing.
AFTER_BUILD = {"lp": "solve", "pmedian": "handover", "queens": None}

PUBLISHED_SIZES = {"lp": [100, 200, 300, 400, 500], "pmedian": [160, 320, 640, 1280],
                   "queens": [100, 200, 400, 600, 800, 1000]}
QUICK_SIZES = {"lp": [100], "pmedian": [160], "queens": [100]}
