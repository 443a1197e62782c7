"""The benchmark tables in README.md and bench/README.md are what their scripts
write from the stored figures (bench/results), and the writer replaces only
what stands between a table's markers."""

from __future__ import annotations

from pathlib import Path

import pytest

import matrix_path
import readme_tables
from readme_tables import READMES, between, markers, stored, written_from_stored

TABLES = [(name, key) for name, tables in written_from_stored().items() for key in tables]


@pytest.mark.parametrize("name, readme", TABLES)
def test_each_readme_table_is_what_its_script_writes_from_the_stored_figures(name: str, readme: str) -> None:
    assert between(READMES[readme], name) == written_from_stored()[name][readme].strip("\n"), \
        f"the {name} table of {READMES[readme]} was edited by hand or its figures were not stored: " \
        f"run python3 bench/readme_tables.py, or the benchmark with --readme"


def test_the_matrix_table_judges_each_figure_against_its_target() -> None:
    figures = stored("matrix-path")
    # Both sides of the first row set here, so that the check holds whatever run is stored.
    figures["times"] = {**figures["times"], "engine-matrix 100000x10": [0.1, 0.05], "highspy 100000x10": [0.195, 0.2],
                        "highspy 1000000x3": []}
    lines = matrix_path.table(figures).splitlines()
    assert lines[2] == ("| engine: 100,000 rows x 10 terms, build + update | 0.050 s | 0.195 s "
                        "(highspy addCols + addRows) | 0.26x | at most 1.0x: met |")
    assert lines[3] == "| engine: 1,000,000 rows x 3 terms, build + update | n/a | n/a | | at most 1.0x |"


def test_a_table_replaces_only_what_stood_between_its_markers(tmp_path: Path) -> None:
    readme = tmp_path / "README.md"
    begin, end = markers("matrix-path")
    readme.write_text(f"before\n{begin}\nold table\n{end}\nafter\n")
    readme_tables.write_between(readme, "matrix-path", "| new |")
    assert readme.read_text() == f"before\n{begin}\n| new |\n{end}\nafter\n"
    readme.write_text("no markers\n")
    with pytest.raises(SystemExit, match="has no"):
        readme_tables.write_between(readme, "matrix-path", "| new |")
    assert readme.read_text() == "no markers\n"
