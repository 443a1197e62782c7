"""Runs every measurement of the benchmark side by side and prints one table,
the ratios and the targets, then draws the chart. bench/run.sh builds the
compiled parts and calls this; see bench/README.md.

Each measurement runs in a process of its own (measure.py, baseline,
highs_floor), so that one package's memory or threads never touch another's.
"""

from __future__ import annotations

import argparse
import filecmp
import json
import os
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path
from typing import Any

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
PEERS = ("pyoptinterface", "highspy", "gurobipy")


@dataclass
class Row:
    key: str
    label: str
    group: str  # colours the chart: velarix, floor or peer
    engine: str  # noop, highs or gurobi
    command: list[str] = field(default_factory=list)
    results: dict[int, dict[str, Any]] = field(default_factory=dict)

    def seconds(self, n: int) -> float | None:
        return self.results.get(n, {}).get("seconds")


def run(command: list[str], timeout: float, quiet: bool) -> dict[str, Any]:
    """The RESULT of a measuring process, or why there is none."""
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return {"unavailable": f"took over {timeout:.0f} s"}
    if not quiet:
        for line in done.stdout.splitlines():
            if line.startswith("run ") or line.startswith("rows ") or line.startswith("one solve"):
                print(f"      {line}")
    lines = [line for line in done.stdout.splitlines() if line.startswith("RESULT ")]
    if done.returncode != 0 or not lines:
        reason = (done.stderr.strip().splitlines() or ["no output"])[-1]
        return {"unavailable": f"failed ({reason})"}
    text = lines[-1][len("RESULT "):]
    if text.startswith("{"):
        return json.loads(text)
    return {key: float(value) if value.replace(".", "").isdigit() else value
            for key, value in (pair.split("=", 1) for pair in text.split())}


def python_library(code: str) -> str | None:
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    return done.stdout.strip() or None if done.returncode == 0 else None


def engine_library() -> str | None:
    return python_library("import velarix_gurobi_highs; print(velarix_gurobi_highs.library_path())")


def highs_library(engine: str | None) -> str | None:
    """The libhighs.so that the engine ships with and runs on."""
    found = os.path.join(os.path.dirname(engine), "libhighs.so") if engine else None
    return found if found and os.path.exists(found) else None


def matching_row_calls(options: argparse.Namespace, scratch: Path) -> tuple[str, str]:
    """Which row calls the module makes ('single' GRBaddconstr per row or
    'batch' GRBaddconstrs per batch), found by recording both sides' calls on
    the no-op library at n=100, and what the check found."""
    small = ["--n", "100", "--batch", "30"]
    module_log = scratch / "module.json"
    result = run([sys.executable, str(HERE / "measure.py"), "velarix-lists", *small, "--fake", options.fake,
                  "--log", str(module_log)], 120, quiet=True)
    if "unavailable" in result:
        return "batch", f"not checked: the module could not be recorded ({result['unavailable']})"
    for rows in ("single", "batch"):
        floor_log = scratch / f"floor-{rows}.json"
        run([str(options.build / "baseline"), "--dll-path", options.fake, *small, "--rows", rows, "--log",
             str(floor_log)], 120, quiet=True)
        if floor_log.exists() and filecmp.cmp(module_log, floor_log, shallow=False):
            return rows, f"identical to the module's at n=100 ({rows} row calls)"
    return "batch", "DIFFERENT from the module's at n=100: the floor below makes batch row calls"


def build_rows(options: argparse.Namespace, engine: str | None, highs: str | None, row_calls: str) -> list[Row]:
    measure = [sys.executable, str(HERE / "measure.py")]
    common = ["--batch", str(options.batch), "--repeat", str(options.repeat), "--budget", str(options.budget)]
    local = ["--fake", options.fake, "--read-floor", str(options.build / "read-floor")]
    floor = [str(options.build / "baseline"), "--batch", str(options.batch), "--repeat", str(options.repeat),
             "--rows", row_calls]
    rows: list[Row] = []
    for name, library in (("noop", options.fake), ("highs", engine)):
        where = "no-op library" if name == "noop" else "HiGHS engine"
        for path in ("lists", "numpy", "single"):
            rows.append(Row(f"velarix-{path}-{name}", f"velarix_gurobi {path}, {where}", "velarix", name,
                            [*measure, f"velarix-{path}", "--engine", name, *common, *local]))
        rows.append(Row(f"cpp-floor-{name}", f"C++ floor, {where}", "floor", name,
                        [*floor, "--dll-path", library] if library else []))
    rows.insert(4, Row("read-floor", "read floor (lists into arrays)", "floor", "noop",
                       [*measure, "read-floor", *common, *local]))
    rows.insert(5, Row("result-lists", "returned lists alone (list(range))", "floor", "noop",
                       [*measure, "result-lists", *common]))
    # Changing every variable's bounds of a built model, beside highspy's changeColsBounds.
    rows.append(Row("velarix-set-bounds-highs", "set_var_attr LB and UB + update, HiGHS engine", "velarix", "highs",
                    [*measure, "velarix-set-bounds", "--engine", "highs", *common]))
    rows.append(Row("highs-floor", "HiGHS's own floor (C API)", "floor", "highs",
                    [str(options.build / "highs_floor"), "--repeat", str(options.repeat), "--dll-path", highs]
                    if highs else []))
    peers = {
        "pyoptinterface": (("pyoptinterface-term", "pyoptinterface term API"),
                           ("pyoptinterface-matrix", "pyoptinterface matrix API")),
        "highspy": (("highspy-numpy", "highspy numpy batch"), ("highspy-set-bounds", "highspy changeColsBounds")),
        "gurobipy": (("gurobipy-term", "gurobipy term API, own library"),
                     ("gurobipy-matrix", "gurobipy matrix API, own library")),
    }
    for peer in options.peers:
        for case, label in peers[peer]:
            rows.append(Row(case, label, "peer", "gurobi" if peer == "gurobipy" else "highs",
                            [*measure, case, *common]))
    # Reading X of n solved variables, beside highspy reading the same model's solution.
    for case, label in (("read-x-list", "read X: get_var_attr, a list"),
                        ("read-x-numpy", "read X: get_var_attr, out= numpy"),
                        ("read-x-single", "read X: n get_var_value calls")):
        rows.append(Row(case, f"{label}, HiGHS engine", "velarix", "highs", [*measure, case, *common]))
    if "highspy" in options.peers:
        rows.append(Row("highspy-read-x", "read X: highspy getSolution().col_value", "peer", "highs",
                        [*measure, "highspy-read-x", *common]))
    return rows


def measure_all(rows: list[Row], options: argparse.Namespace, engine: str | None, highs: str | None) -> None:
    for n in options.sizes:
        print(f"\n== n = {n:,}")
        for row in rows:
            if row.key.startswith("velarix-single") and n > options.single_max:
                row.results[n] = {"unavailable": f"single calls run up to n={options.single_max:,} (--single-max)"}
            elif row.engine == "highs" and row.group != "peer" and not (highs if row.key == "highs-floor" else engine):
                what = "the engine's libhighs.so" if row.key == "highs-floor" else "velarix_gurobi_highs"
                row.results[n] = {"unavailable": f"{what} is not installed"}
            else:
                print(f"   {row.label}", flush=True)
                row.results[n] = run([*row.command, "--n", str(n)], options.timeout, options.quiet)
            if "unavailable" in row.results[n]:
                print(f"   {row.label}: n/a, {row.results[n]['unavailable']}")


def measure_rounds(rows: list[Row], options: argparse.Namespace, engine: str | None, highs: str | None) -> None:
    """measure_all --rounds times, keeping each row's best: a burst of load from
    other jobs then spoils one round of a row, not the row."""
    best: dict[tuple[str, int], dict[str, Any]] = {}
    for round_number in range(1, options.rounds + 1):
        if options.rounds > 1:
            print(f"\n== round {round_number} of {options.rounds}")
        measure_all(rows, options, engine, highs)
        for row in rows:
            for n, result in row.results.items():
                kept = best.get((row.key, n))
                if kept is None or ("seconds" in result and result["seconds"] < kept.get("seconds", float("inf"))):
                    best[(row.key, n)] = result
    for row in rows:
        row.results = {n: best[(row.key, n)] for n in options.sizes if (row.key, n) in best}


def ratio(numerator: float | None, denominator: float | None) -> float | None:
    return numerator / denominator if numerator and denominator else None


def text(value: float | None, form: str) -> str:
    """`value` in `form`, or n/a padded to the same width."""
    width = "".join(character for character in form.split(".")[0] if character.isdigit())
    return format("n/a", f">{width}") if value is None else format(value, form)


def print_table(rows: list[Row], options: argparse.Namespace) -> None:
    floors = {row.engine: row for row in rows if row.key.startswith("cpp-floor")}
    width = max(len(row.label) for row in rows)
    head = "".join(f" {f'n={n:,}':>12} {'x C++':>7}" for n in options.sizes)
    print(f"\n{'':{width}}{head}")
    for row in rows:
        cells = ""
        for n in options.sizes:
            floor = floors.get(row.engine)
            relative = ratio(row.seconds(n), floor.seconds(n) if floor else None)
            cells += f" {text(row.seconds(n), '12.4f')} {text(relative, '6.1f') + 'x' if relative else '':>7}"
        print(f"{row.label:{width}}{cells}")
    print("seconds, best of the runs; x C++: against the C++ floor on the same library")


def targets(rows: list[Row], extra: dict[str, Any], options: argparse.Namespace) -> list[tuple[str, str, str]]:
    """(what, measured, verdict) for every target, at every size."""
    by_key = {row.key: row for row in rows}

    def seconds(key: str, n: int) -> float | None:
        return by_key[key].seconds(n) if key in by_key else None

    out: list[tuple[str, str, str]] = []

    def check(what: str, value: float | None, limit: float, form: str = ".2f", below: bool = False) -> None:
        if value is None:
            out.append((what, "n/a", "not measured"))
            return
        passed = value < limit if below else value <= limit
        out.append((what, format(value, form) + "x", "met" if passed else "NOT MET"))

    def least(what: str, value: float | None, limit: float) -> None:
        # Below a target's own least possible value no build can go: say so.
        if value is not None and value > limit:
            out.append((what, format(value, ".2f") + "x", f"above {limit}: out of reach"))

    for n in options.sizes:
        at = f"n={n:,}"
        read, calls, lists = seconds("read-floor", n), seconds("cpp-floor-noop", n), seconds("result-lists", n)
        check(f"{at}: lists / read floor (no-op) <= 1.2", ratio(seconds("velarix-lists-noop", n), read), 1.2)
        if read and calls and lists:
            least(f"{at}:   least possible (read floor + calls + lists)", (read + calls + lists) / read, 1.2)
        check(f"{at}: numpy / C++ floor (no-op) <= 1.5", ratio(seconds("velarix-numpy-noop", n), calls), 1.5)
        if calls and lists:
            least(f"{at}:   least possible (C++ floor + lists)", (calls + lists) / calls, 1.5)
        for peer in ("pyoptinterface-term", "pyoptinterface-matrix", "gurobipy-term", "gurobipy-matrix"):
            if peer in by_key:
                check(f"{at}: lists (HiGHS) / {peer} < 1", ratio(seconds("velarix-lists-highs", n),
                                                                seconds(peer, n)), 1.0, below=True)
        if "highspy-numpy" in by_key:
            check(f"{at}: numpy (HiGHS) / highspy numpy <= 1.2", ratio(seconds("velarix-numpy-highs", n),
                                                                      seconds("highspy-numpy", n)), 1.2)
            check(f"{at}: set bounds (HiGHS) / highspy changeColsBounds <= 1.5",
                  ratio(seconds("velarix-set-bounds-highs", n), seconds("highspy-set-bounds", n)), 1.5)
        check(f"{at}: read X in one call / n get_var_value calls <= 0.1",
              ratio(seconds("read-x-list", n), seconds("read-x-single", n)), 0.1)
        if "highspy-read-x" in by_key:
            for path in ("list", "numpy"):
                check(f"{at}: read X ({path}) / highspy getSolution().col_value <= 1.5",
                      ratio(seconds(f"read-x-{path}", n), seconds("highspy-read-x", n)), 1.5)
    threads = extra.get("threads", {})
    if threads.get("ratio") is not None and threads.get("gil_released"):
        check("two models: two threads / one after the other <= 0.6", threads["ratio"], 0.6)
        if threads["sequential_cores"] < 0.8:
            # Other jobs took the cores: two threads had nothing to run on.
            what, value, _ = out.pop()
            out.append((what, value, f"not judged: the process got {threads['sequential_cores']:.2f} cores"))
    else:
        out.append(("two models: two threads / one after the other <= 0.6", "n/a", threads_reason(threads)))
    for path in ("lists", "numpy"):
        memory = extra.get(f"memory-{path}", {})
        check(f"transient memory of a batch, {path} / arrays handed over <= 1.1", memory.get("ratio"), 1.1)
    return out


def threads_reason(threads: dict[str, Any]) -> str:
    if "unavailable" in threads:
        return threads["unavailable"]
    if threads and not threads.get("gil_released"):
        return (f"optimize() holds the GIL (another thread ticked {threads['ticks']} times during a "
                f"{threads['single']:.2f} s solve); measured {threads['ratio']:.2f}x")
    return "not measured"


def print_extra(extra: dict[str, Any]) -> None:
    print("\nmemory of one add_constraints batch (no-op library):")
    for path in ("lists", "numpy"):
        memory = extra.get(f"memory-{path}", {})
        if "transient_bytes" in memory:
            print(f"  {path:5} {memory['rows']:,} rows: transient {memory['transient_bytes'] / 1024:,.0f} KiB, "
                  f"arrays handed to the solver {memory['handed_bytes'] / 1024:,.0f} KiB "
                  f"({memory['ratio']:.2f}x); kept after the call {memory['kept_bytes'] / 1024:,.0f} KiB "
                  "(the returned indices)")
        else:
            print(f"  {path:5} n/a, {memory.get('unavailable', 'not measured')}")
    threads = extra.get("threads", {})
    print("two models solved on the HiGHS engine:")
    if "parallel" in threads:
        print(f"  LP of size {threads['size']}: one solve {threads['single']:.2f} s; one after the other "
              f"{threads['sequential']:.2f} s with {threads['sequential_cores']:.2f} cores busy; in two threads "
              f"{threads['parallel']:.2f} s with {threads['cores_used']:.2f} cores busy ({threads['ratio']:.2f}x)")
        print("  (cores busy: the process's CPU time over the wall time; two threads on two free cores keep "
              "about 2 busy)")
        print(f"  built and solved: one after the other {threads['built_sequential']:.2f} s, in a pool of two "
              f"processes {threads['processes']:.2f} s ({threads['process_ratio']:.2f}x)")
    if not threads.get("gil_released"):
        print(f"  n/a: {threads_reason(threads)}")


def draw_chart(rows: list[Row], options: argparse.Namespace, path: Path) -> None:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.patches
    import matplotlib.pyplot as plt

    colours = {"velarix": "#1f77b4", "floor": "#7f7f7f", "peer": "#ff7f0e"}
    shown = [row for row in rows if any(row.seconds(n) for n in options.sizes)]
    figure, axes = plt.subplots(1, len(options.sizes), figsize=(5.2 * len(options.sizes), 0.32 * len(shown) + 1.6),
                                sharey=True, squeeze=False)
    for axis, n in zip(axes[0], options.sizes):
        values = [row.seconds(n) for row in shown]
        positions = range(len(shown))
        axis.barh(positions, [value or 0.0 for value in values], color=[colours[row.group] for row in shown])
        axis.set_xscale("log")
        left = min(value for value in values if value) / 2 if any(values) else 1e-3
        axis.set_xlim(left=left)
        for position, value in zip(positions, values):
            axis.text(value * 1.08 if value else left * 1.1, position, f"{value:.3g}" if value else "n/a",
                      va="center", fontsize=7)
        axis.set_title(f"n = {n:,}", fontsize=10)
        axis.set_xlabel("seconds (log scale, shorter is faster)", fontsize=8)
        axis.tick_params(labelsize=8)
    # The axes share y: inverting one inverts all, and top-down reads as the table.
    axes[0][0].invert_yaxis()
    handles = [matplotlib.patches.Patch(color=colour, label=label) for label, colour in
               (("velarix_gurobi", colours["velarix"]), ("floors", colours["floor"]), ("peers", colours["peer"]))]
    figure.legend(handles=handles, fontsize=8, loc="lower center", ncol=3, frameon=False)
    axes[0][0].set_yticks(range(len(shown)), [row.label for row in shown])
    figure.suptitle("Building n variables and n three-term rows, up to handing them to the solver;\n"
                    "setting the bounds of n variables; reading X of n solved variables", fontsize=10)
    figure.tight_layout(rect=(0, 0.04, 1, 1))
    figure.savefig(path, dpi=90)
    print(f"\nchart: {path}")


def parse() -> argparse.Namespace:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sizes", default="200000,1000000", help="comma-separated n (default 200000,1000000)")
    parser.add_argument("--batch", type=int, default=10_000, help="variables or rows per batch call (default 10000)")
    parser.add_argument("--repeat", type=int, default=3, help="runs per measurement at most, best kept (default 3)")
    parser.add_argument("--rounds", type=int, default=2,
                        help="times every row is measured, in turn with the others; the best is kept (default 2)")
    parser.add_argument("--budget", type=float, default=10.0,
                        help="no further run of a measurement once it has used this many seconds (default 10)")
    parser.add_argument("--single-max", type=int, default=200_000,
                        help="largest n for one-by-one calls (default 200000)")
    parser.add_argument("--peers", default=",".join(PEERS),
                        help=f"comma-separated peers out of {','.join(PEERS)}, or none (default all)")
    parser.add_argument("--no-threads", action="store_true", help="skip the two-thread figure")
    parser.add_argument("--thread-size", type=int, default=1500, help="LP size of the two-thread figure")
    parser.add_argument("--timeout", type=float, default=300, help="seconds allowed to one measuring process")
    parser.add_argument("--chart", type=Path, default=HERE / "performance.png", help="the PNG to draw ('' for none)")
    parser.add_argument("--build", type=Path, default=ROOT / "build" / "bench", help="where run.sh built the parts")
    parser.add_argument("--quiet", action="store_true", help="print no per-run times")
    options = parser.parse_args()
    options.sizes = [int(size) for size in options.sizes.split(",") if size]
    options.peers = [] if options.peers == "none" else [peer for peer in options.peers.split(",") if peer]
    if unknown := set(options.peers) - set(PEERS):
        parser.error(f"unknown peers {sorted(unknown)}")
    if options.rounds < 1:
        parser.error("--rounds must be at least 1")
    if not options.sizes or min(options.sizes) < 2 * options.batch:
        parser.error("every size must hold at least two batches")
    options.fake = str(options.build / "fake-solver" / "libfakegurobi.so")
    for part in ("baseline", "highs_floor", "fake-solver/libfakegurobi.so"):
        if not (options.build / part).exists():
            parser.error(f"{options.build / part} is missing: build with bench/run.sh")
    return options


def main() -> None:
    options = parse()
    started = time.perf_counter()
    engine = engine_library()
    highs = os.environ.get("VELARIX_HIGHS_LIBRARY") or highs_library(engine)
    print(f"python: {sys.version.split()[0]}; sizes {options.sizes}; batches of {options.batch:,}; "
          f"best of up to {options.repeat} runs in each of {options.rounds} rounds")
    print(f"no-op library: {options.fake} (the fake solver, release build, call recording off)")
    print(f"HiGHS engine: {engine or 'n/a, velarix_gurobi_highs is not installed'}")
    print(f"HiGHS's own library, which the engine runs on: {highs or 'n/a, the engine is not installed'}")
    with tempfile.TemporaryDirectory() as scratch:
        row_calls, same = matching_row_calls(options, Path(scratch))
    print(f"C++ floor's solver calls: {same}")

    rows = build_rows(options, engine, highs, row_calls)
    measure_rounds(rows, options, engine, highs)
    extra: dict[str, Any] = {}
    smallest = min(options.sizes)
    print("\n== memory and threads")
    for path in ("lists", "numpy"):
        extra[f"memory-{path}"] = run([sys.executable, str(HERE / "measure.py"), f"memory-{path}", "--n",
                                       str(smallest), "--batch", str(options.batch), "--fake", options.fake],
                                      options.timeout, options.quiet)
    if options.no_threads:
        extra["threads"] = {"unavailable": "skipped (--no-threads)"}
    elif not engine:
        extra["threads"] = {"unavailable": "the HiGHS engine (velarix_gurobi_highs) is not installed"}
    else:
        extra["threads"] = run([sys.executable, str(HERE / "measure.py"), "threads", "--engine", "highs",
                                "--thread-size", str(options.thread_size)], options.timeout, options.quiet)

    print("\n== result: n variables and n rows of 3 terms; velarix_gurobi in batches of "
          f"{options.batch:,}, single calls one by one; peers through their public APIs")
    print_table(rows, options)
    print_extra(extra)
    print("\ntargets:")
    for what, value, verdict in targets(rows, extra, options):
        print(f"  {what:66} {value:>8}  {verdict}")
    print("least possible: what the same calls from ready arrays (C++ floor, no-op library) and the returned\n"
          "lists of ints (list(range)) add to the floor; every build must make both")

    results = {"sizes": options.sizes, "batch": options.batch, "row_calls": same,
               "rows": [{"key": row.key, "label": row.label, "results": row.results} for row in rows], **extra}
    options.build.mkdir(parents=True, exist_ok=True)
    (options.build / "results.json").write_text(json.dumps(results, indent=1))
    print(f"\nall figures: {options.build / 'results.json'}")
    if str(options.chart) not in ("", "."):
        draw_chart(rows, options, options.chart)
    print(f"whole run: {time.perf_counter() - started:.0f} s")


if __name__ == "__main__":
    main()
