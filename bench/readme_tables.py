"""The benchmark's tables in README.md and bench/README.md, and the figures
they are written from.

A benchmark that publishes a table keeps the figures of the run behind it in
bench/results/<name>.json and writes its table between a pair of marker lines
in each README from those figures alone, so that a table in a README is never
typed by hand and the two READMEs cannot disagree. bench/tests checks that each
marked block is what its script writes from the stored figures.

    python3 bench/readme_tables.py     rewrites every table from the stored figures
"""

from __future__ import annotations

import json
from pathlib import Path
from typing import Any

BENCH = Path(__file__).resolve().parent
RESULTS = BENCH / "results"
READMES = {"bench": BENCH / "README.md", "root": BENCH.parent / "README.md"}


def markers(name: str) -> tuple[str, str]:
    return f"<!-- {name} table -->", f"<!-- /{name} table -->"


def between(path: Path, name: str) -> str:
    """The text between the table's markers in `path`, without the newlines next to them."""
    content = path.read_text(encoding="utf-8")
    begin, end = markers(name)
    start, stop = content.find(begin), content.find(end)
    if start < 0 or stop < start:
        raise SystemExit(f"{path} has no {begin} ... {end} block")
    return content[start + len(begin):stop].strip("\n")


def write_between(path: Path, name: str, text: str) -> None:
    """Replaces what stands between the table's markers in `path` with `text`."""
    between(path, name)  # refuses a file without the markers before anything is written
    content = path.read_text(encoding="utf-8")
    begin, end = markers(name)
    start, stop = content.find(begin) + len(begin), content.find(end)
    path.write_text(content[:start] + "\n" + text.strip("\n") + "\n" + content[stop:], encoding="utf-8")


def stored(name: str) -> dict[str, Any]:
    return json.loads((RESULTS / f"{name}.json").read_text(encoding="utf-8"))


def store(name: str, figures: dict[str, Any]) -> None:
    RESULTS.mkdir(exist_ok=True)
    (RESULTS / f"{name}.json").write_text(json.dumps(figures, indent=1) + "\n", encoding="utf-8")


def publish(name: str, figures: dict[str, Any], tables: dict[str, str]) -> None:
    """Stores the figures and writes each README's table (`tables`: README key to text)."""
    store(name, figures)
    for key, text in tables.items():
        write_between(READMES[key], name, text)


def written_from_stored() -> dict[str, dict[str, str]]:
    """Every published table as its script writes it from the stored figures: name to README key to text."""
    import matrix_path
    import published_chart
    import solve_overhead

    matrix = matrix_path.table(stored("matrix-path"))
    return {"published": published_chart.tables(stored("published")),
            "matrix-path": {"bench": matrix, "root": matrix},
            "solve-overhead": {"bench": solve_overhead.table(stored("solve-overhead"))}}


def main() -> None:
    """Rewrites every table from the stored figures (after a change to how a table is written)."""
    for name, tables in written_from_stored().items():
        for key, text in tables.items():
            write_between(READMES[key], name, text)
            print(f"{READMES[key]}: the {name} table")


if __name__ == "__main__":
    main()
