"""Ship goods from two plants to three markets at the least cost.

Each plant can ship at most its capacity, each market must receive at least
its demand, and every unit shipped on a route costs that route's rate.

    python transportation.py [--dll-path PATH_TO_LIBGUROBI]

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

PLANTS = {"north": 45.0, "south": 50.0}  # capacity
MARKETS = {"A": 30.0, "B": 35.0, "C": 25.0}  # demand
COST = {  # per unit shipped
    ("north", "A"): 4.0, ("north", "B"): 6.0, ("north", "C"): 9.0,
    ("south", "A"): 5.0, ("south", "B"): 3.0, ("south", "C"): 7.0,
}

# Every market served from its cheapest plant would cost 400 but needs 60
# units from south, 10 more than it makes. Moving 10 units of C to north
# adds 2 per unit, the cheapest move (B would add 3; A is already north's),
# so the least cost is 400 + 10 * 2.
KNOWN_OPTIMUM = 420.0
KNOWN_SHIPMENTS = {("north", "A"): 30.0, ("north", "C"): 10.0, ("south", "B"): 35.0, ("south", "C"): 15.0}





def solve(dll_path: str | None) -> tuple[int, float | None, dict[tuple[str, str], float | None]]:
    model = open_model("transportation", dll_path, "transportation")
    model.set_optimizer_attr("Silent", True)

    routes = list(COST)
    ids = model.add_variables(
        len(routes), names=[f"ship_{plant}_{market}" for plant, market in routes]
    )
    route_id = dict(zip(routes, ids))

    # Capacities one at a time, demands as one batch: both ways work.
    for plant, capacity in PLANTS.items():
        outgoing = [route_id[(plant, market)] for market in MARKETS]
        model.add_constraint(outgoing, [1.0] * len(outgoing), 0.0, "<", capacity, name=f"capacity_{plant}")
    incoming = [[route_id[(plant, market)] for plant in PLANTS] for market in MARKETS]
    model.add_constraints(
        incoming,
        [[1.0] * len(PLANTS) for _ in MARKETS],
        [0.0] * len(MARKETS),
        [">"] * len(MARKETS),
        list(MARKETS.values()),
        names=[f"demand_{market}" for market in MARKETS],
    )
    model.set_objective(ids, [COST[route] for route in routes], 0.0, 0)

    status = model.optimize()
    shipments = {route: model.get_var_value(route_id[route]) for route in routes}
    return status, model.get_objective_value(), shipments


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dll-path", help="the solver library to load (default: VELARIX_GUROBI_LIBRARY, else search for Gurobi's)")
    args = parser.parse_args(argv)

    status, cost, shipments = solve(args.dll_path)
    if status != 1 or cost is None:
        print(f"transportation: no optimal solution (status {status})", file=sys.stderr)
        return EXIT_WRONG_ANSWER

    for (plant, market), amount in shipments.items():
        if amount is not None and amount > 1e-6:
            print(f"ship {amount:6.1f} from {plant} to {market}")
    print(f"optimum: {cost:.4f}")

    if not math.isclose(cost, KNOWN_OPTIMUM, rel_tol=1e-6, abs_tol=1e-6):
        print(f"transportation: expected the least cost {KNOWN_OPTIMUM}, got {cost}", file=sys.stderr)
        return EXIT_WRONG_ANSWER
    wrong = {route: amount for route, amount in shipments.items()
             if amount is None or abs(amount - KNOWN_SHIPMENTS.get(route, 0.0)) > 1e-6}
    if wrong:
        print(f"transportation: shipments differ from the only optimal plan: {wrong}", file=sys.stderr)
        return EXIT_WRONG_ANSWER
    return 0


if __name__ == "__main__":
    sys.exit(main())
