"""Pack the most valuable set of items that fits a knapsack (a 0/1 integer program).

    python knapsack.py [--dll-path PATH_TO_LIBGUROBI]

Without --dll-path the module loads the library named by VELARIX_GUROBI_LIBRARY,
or else searches for the Gurobi library itself and falls back to the HiGHS
engine when none starts for lack of a license.
Exit codes: 0 solved with the known optimum, 1 a wrong or missing answer,
3 the library would not start an environment (no usable license).
"""

from __future__ import annotations

import argparse
import math
import sys

from model_opening import EXIT_WRONG_ANSWER, open_model

ITEMS = [  # (name, value, weight)
    ("tent", 60, 10), ("stove", 100, 20), ("camera", 120, 30), ("books", 75, 18),
    ("lamp", 40, 7), ("boots", 90, 22), ("map", 35, 6), ("blanket", 110, 26),
    ("radio", 55, 12), ("rope", 80, 19), ("tools", 65, 15), ("jacket", 95, 24),
]
CAPACITY = 100

# The best of all 4096 subsets (the tests enumerate them); only one subset
# reaches it: tent, stove, lamp, map, blanket, radio and rope, weighing 100.
KNOWN_OPTIMUM = 480.0





def solve(dll_path: str | None) -> tuple[int, float | None, list[float | None]]:
    model = open_model("knapsack", dll_path, "knapsack")
    model.set_optimizer_attr("Silent", True)
    # Keep searching until optimality is proven, not just within the default 0.01% gap.
    model.set_optimizer_attr("MIPGap", 0)

    take = model.add_variables(
        len(ITEMS),
        names=[f"take_{name}" for name, _, _ in ITEMS],
        vtypes=["B"] * len(ITEMS),
        ubs=[1.0] * len(ITEMS),
    )
    model.add_constraint(take, [float(weight) for _, _, weight in ITEMS], 0.0, "<", float(CAPACITY), name="capacity")
    model.set_objective(take, [float(value) for _, value, _ in ITEMS], 0.0, 1)

    status = model.optimize()
    return status, model.get_objective_value(), [model.get_var_value(i) for i in take]


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dll-path", help="the solver library to load (default: VELARIX_GUROBI_LIBRARY, else search for Gurobi's)")
    args = parser.parse_args(argv)

    status, value, taken = solve(args.dll_path)
    if status != 1 or value is None or any(x is None for x in taken):
        print(f"knapsack: no optimal solution (status {status})", file=sys.stderr)
        return EXIT_WRONG_ANSWER

    packed = [item for item, x in zip(ITEMS, taken) if x is not None and x > 0.5]
    for name, item_value, weight in packed:
        print(f"pack {name:8} value {item_value:4} weight {weight:3}")
    packed_value = sum(item_value for _, item_value, _ in packed)
    packed_weight = sum(weight for _, _, weight in packed)
    print(f"weight: {packed_weight} of {CAPACITY}")
    print(f"optimum: {value:.4f}")

    if packed_weight > CAPACITY or not math.isclose(packed_value, value, abs_tol=1e-6):
        print(f"knapsack: the packed items (value {packed_value}, weight {packed_weight}) "
              f"do not match the reported optimum {value}", file=sys.stderr)
        return EXIT_WRONG_ANSWER
    if not math.isclose(value, KNOWN_OPTIMUM, abs_tol=1e-6):
        print(f"knapsack: expected the best value {KNOWN_OPTIMUM}, got {value}", file=sys.stderr)
        return EXIT_WRONG_ANSWER
    return 0


if __name__ == "__main__":
    sys.exit(main())
