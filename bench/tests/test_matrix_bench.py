"""The matrix-path benchmark: both engine sides build the same sparse model,
and its table lands between the README's markers (small sizes; nothing is
judged here)."""

from __future__ import annotations

import json
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

import matrix_path

BENCH = Path(matrix_path.__file__).resolve().parent


def test_the_sparse_model_has_its_terms_in_every_row() -> None:
    m = matrix_path.sparse_model(2000, 10)
    assert np.array_equal(np.diff(m["starts"]), np.full(2000, 10))
    assert m["value"].size == 20000 and m["lb"].size == 2000
    assert m["index"][10:20].tolist() == [1 + k for k in matrix_path.OFFSETS]
    assert m["index"][-10:].tolist() == [(1999 + k) % 2000 for k in matrix_path.OFFSETS]


@pytest.mark.unsanitized
@pytest.mark.parametrize("case", ["engine-matrix", "highspy"])
def test_each_engine_side_builds_and_reports_its_time(case: str) -> None:
    done = subprocess.run([sys.executable, str(BENCH / "matrix_path.py"), "one", case, "2000", "10"],
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    assert json.loads(done.stdout.splitlines()[-1].removeprefix("RESULT "))["seconds"] > 0
