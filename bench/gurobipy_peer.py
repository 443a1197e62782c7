"""Time gurobipy, as a peer, building the benchmark model on the real library.

gurobipy is run only as a black box through its public API. Its bundled pip
license accepts small models only (about 2000 variables and 2000 constraints),
so this runs at a small N. The model and its data are build_model.py's; the
names are passed explicitly ("x<i>", "c<i>"), as build_model.py --names does.
The timed part runs from addVars through the rows' addLConstr calls to
update(), which hands the queued changes to the library; generating the lists
and creating the environment and model are not timed.

The last line of output is machine-readable:
    RESULT gurobipy_seconds=<best>
"""

from __future__ import annotations

import argparse
import gc
import sys
import time
from pathlib import Path
from typing import Any

sys.path.insert(0, str(Path(__file__).resolve().parent))

from build_model import CallArguments, constraint_batches, variable_batches  # noqa: E402


def build_once(gp: Any, env: Any, variables: CallArguments, constraints: CallArguments) -> float:
    model = gp.Model("bench", env=env)
    start = time.perf_counter()
    columns = model.addVars(variables["n"], lb=variables["lbs"], ub=variables["ubs"], vtype=variables["vtypes"],
                            name=variables["names"])
    rows = zip(constraints["fs_vars"], constraints["fs_coeffs"], constraints["fs_consts"], constraints["senses"],
               constraints["rhss"], constraints["names"])
    for ids, coeffs, constant, sense, rhs, name in rows:
        function = gp.LinExpr(coeffs, [columns[i] for i in ids])
        model.addLConstr(function, sense, rhs - constant, name=name)
    model.update()
    elapsed = time.perf_counter() - start
    if model.NumVars != variables["n"] or model.NumConstrs != len(constraints["senses"]):
        sys.exit(f"gurobipy_peer.py: built {model.NumVars} variables and {model.NumConstrs} constraints")
    model.dispose()
    return elapsed


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--n", type=int, default=1000, help="variables and constraints (default 1000)")
    parser.add_argument("--repeat", type=int, default=5, help="runs; the best is reported (default 5)")
    options = parser.parse_args()
    if options.n <= 0 or options.repeat <= 0:
        parser.error("--n and --repeat must be positive")
    try:
        import gurobipy as gp
    except ImportError:
        sys.exit("gurobipy_peer.py: gurobipy is not installed")

    (variables,) = variable_batches(options.n, options.n, with_names=True)
    (constraints,) = constraint_batches(options.n, options.n, with_names=True)
    env = gp.Env(params={"OutputFlag": 0})
    best = float("inf")
    try:
        for run in range(options.repeat):
            gc.collect()
            seconds = build_once(gp, env, variables, constraints)
            print(f"run {run + 1}: {seconds * 1000:.2f} ms")
            best = min(best, seconds)
    except gp.GurobiError as error:
        sys.exit(f"gurobipy_peer.py: gurobipy refused n={options.n}: {error}")
    finally:
        env.dispose()
    print(f"gurobipy {gp.gurobi.version()} n={options.n}: best of {options.repeat} = {best * 1000:.2f} ms")
    print(f"RESULT gurobipy_seconds={best:.6f}")


if __name__ == "__main__":
    main()
