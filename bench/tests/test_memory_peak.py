"""Both sides of the memory benchmark build and solve the same LP to the same
optimum, each in its own process (a small size; nothing is judged here)."""

from __future__ import annotations

import pytest

import memory_peak


@pytest.mark.unsanitized
def test_both_sides_solve_the_same_model() -> None:
    results = {side: memory_peak.run_side(side, 3000) for side in memory_peak.SIDES}
    for r in results.values():
        assert r["status"] == 2, r  # optimal
        assert r["peak_kib"] > r["data_kib"] > 0
    assert results["engine"]["objective"] == pytest.approx(results["highspy"]["objective"], rel=1e-9)
    assert results["engine-matrix"]["objective"] == pytest.approx(results["highspy"]["objective"], rel=1e-9)
    assert results["engine"]["objective"] > 0
