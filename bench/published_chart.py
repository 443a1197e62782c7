"""Draws the published models' chart from published.py's JSON and prints
the same figures as a Markdown table (for the READMEs).

    python3 bench/published_chart.py CHART.png RESULTS.json [RESULTS.json ...] [--readme]

Several files are merged, contender by contender, later ones winning. With
--readme the merged figures become the published ones: they are stored in
bench/results/published.json and the tables written from them between the
lines `<!-- published table -->` and `<!-- /published table -->`, every size
into bench/README.md and the largest sizes into README.md (readme_tables.py).
"""

from __future__ import annotations

import json
import sys
from pathlib import Path
from typing import Any

from published import CONTENDERS
from readme_tables import publish

TITLES = {"lp": "pyoptinterface's LP (N)", "pmedian": "p-median (N)", "queens": "n-queens (n)"}
AFTER = {"lp": "solve", "pmedian": "hand-over", "queens": ""}


def markdown(table: dict[str, Any]) -> str:
    lines = []
    for model, by_size in table.items():
        sizes = sorted(by_size, key=int)
        after = AFTER[model]
        header = [f"{TITLES[model]}, build s{' (' + after + ' s)' if after else ''}", *sizes]
        lines += ["", "| " + " | ".join(header) + " |", "| --- |" + " ---: |" * len(sizes)]
        for key, (label, _) in CONTENDERS.items():
            cells = []
            for size in sizes:
                r = by_size[size].get(key, {"unavailable": "not run"})
                if "build" not in r:
                    cells.append("n/a")
                    continue
                second = r.get("solve", r.get("handover"))
                cells.append(f"{r['build']:.3f}" + (f" ({second:.2f})" if second is not None else ""))
            if any(cell != "n/a" for cell in cells):
                lines.append(f"| {label} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


SHORT = {"lp": "LP, N = {}", "pmedian": "p-median, N = {}", "queens": "n-queens, n = {}"}
AFTER_SHORT = {"lp": "build (solve)", "pmedian": "build (hand-over)", "queens": "build"}


def largest(table: dict[str, Any]) -> str:
    """Each model at its largest size, one column each: the README's table."""
    sizes = {model: max(by_size, key=int) for model, by_size in table.items()}
    header = [""] + [f"{SHORT[model].format(size)}: {AFTER_SHORT[model]}" for model, size in sizes.items()]
    lines = ["| " + " | ".join(header) + " |", "| --- |" + " ---: |" * len(sizes)]
    for key, (label, _) in CONTENDERS.items():
        cells = []
        for model, size in sizes.items():
            r = table[model][size].get(key, {})
            second = r.get("solve", r.get("handover"))
            cells.append("n/a" if "build" not in r else
                         f"{r['build']:.2f}" + (f" ({second:.2f})" if second is not None else ""))
        if any(cell != "n/a" for cell in cells):
            lines.append(f"| {label} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def draw(table: dict[str, Any], path: Path) -> None:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    figure, axes = plt.subplots(1, len(table), figsize=(5 * len(table), 4.2), squeeze=False)
    for axis, (model, by_size) in zip(axes[0], table.items()):
        sizes = sorted(by_size, key=int)
        for key, (label, _) in CONTENDERS.items():
            points = [(int(s), by_size[s][key]["build"]) for s in sizes if "build" in by_size[s].get(key, {})]
            if points:
                style = "-o" if key.startswith("velarix") else "--s"
                axis.plot(*zip(*points), style, label=label, markersize=4)
        axis.set_title(f"{TITLES[model]}: build")
        axis.set_yscale("log")
        axis.set_xlabel("size")
        axis.set_ylabel("seconds (log)")
        axis.grid(True, which="both", alpha=0.3)
    handles, labels = axes[0][0].get_legend_handles_labels()
    figure.legend(handles, labels, loc="lower center", ncol=4, fontsize=8)
    figure.tight_layout(rect=(0, 0.1, 1, 1))
    figure.savefig(path, dpi=100)


def tables(table: dict[str, Any]) -> dict[str, str]:
    """Each README's table of these figures: every size in bench/README.md, the largest in README.md."""
    return {"bench": markdown(table), "root": largest(table)}


def main() -> None:
    arguments = [a for a in sys.argv[1:] if a != "--readme"]
    if len(arguments) < 2:
        raise SystemExit(__doc__)
    table: dict[str, Any] = {}
    for results in arguments[1:]:
        for model, by_size in json.loads(Path(results).read_text()).items():
            for size, row in by_size.items():
                table.setdefault(model, {}).setdefault(size, {}).update(row)
    text = markdown(table)
    print(text)
    if "--readme" in sys.argv:
        publish("published", table, tables(table))
    try:
        draw(table, Path(arguments[0]))
        print(f"\nchart: {arguments[0]}")
    except ImportError as error:
        print(f"\nno chart: matplotlib is not installed ({error})")


if __name__ == "__main__":
    main()
