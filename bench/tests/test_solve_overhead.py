"""The solve-overhead benchmark's two sides solve the same model with the same
HiGHS and options (an LP, a MIP, a compressed file; nothing is timed here)."""

from __future__ import annotations

from pathlib import Path

import pytest

import solve_overhead

DATA = Path(__file__).resolve().parents[2] / "examples" / "data"


@pytest.mark.parametrize("name, optimum", [("afiro.mps", -464.75314286), ("flugpl.mps", 1201500.0),
                                           ("e226.mps.gz", -11.638929066)])
def test_both_sides_reach_the_published_optimum(name: str, optimum: float, tmp_path: Path) -> None:
    result = solve_overhead.measure(solve_overhead.plain_file(DATA / name, tmp_path), pairs=1)
    assert result["objective"] == pytest.approx(optimum, rel=1e-8)
    assert len(result["runs"]["engine"]) == len(result["runs"]["highs"]) == 1


def test_the_engines_options_are_all_known_to_highs(tmp_path: Path) -> None:
    import velarix_gurobi_highs

    direct = solve_overhead.DirectHighs(str(Path(velarix_gurobi_highs.library_path()).with_name("libhighs.so")))
    h = direct.read(solve_overhead.write_lp(3, tmp_path))
    try:
        assert not direct.is_mip(h)
        for is_mip in (False, True):
            direct.set_options(h, solve_overhead.engine_options(is_mip))  # raises on a refused option
        with pytest.raises(SystemExit, match="refused the option no_such_option"):
            direct.set_options(h, {"no_such_option": 1})
    finally:
        direct.lib.Highs_destroy(h)
