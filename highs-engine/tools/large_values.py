"""Random small MIPs with one large value, solved on the engine, counting crashes and hangs.

Each case is a MIP of 2 to 6 columns (continuous, binary and integer, at least
one of them integer) and 1 to 4 rows with small whole coefficients, bounds,
right-hand sides and costs, in which one value is replaced by a large one: a
matrix coefficient (the default), a finite bound, a right-hand side or a cost,
with a random sign. Case i of seed s is the same model on every run, so a case
that fails can be run again alone (--first i --count 1).

Cases run in child processes, a batch at a time; a child that dies by a signal
counts its case as a crash, and one that takes longer than --timeout seconds on
a case is killed and counts it as a hang; either way the next child goes on
with the following case. Each solve has a TimeLimit (--time-limit, 5 s):
a search over unbounded integer columns need not end, and Gurobi's TimeLimit
is how a user bounds it. Prints one line per value and presolve setting, and
exits 1 when any case crashed or hung:

    python highs-engine/tools/large_values.py --values 1e15 1e20 --count 10000 --presolve on off

Also a measure of the range the engine solves (value_range.h): --role bound,
rhs or cost puts the large value there; values beyond that range are refused
by the engine (10003), which the table counts as "refused".
"""

from __future__ import annotations

import argparse
import ctypes as C
import json
import os
import random
import selectors
import signal
import subprocess
import sys
import time
from collections import Counter
from collections.abc import Iterator, Sequence
from dataclasses import dataclass, field

INF = float("inf")
ROLES = ("coefficient", "bound", "rhs", "cost")


@dataclass
class Case:
    vtypes: str
    lb: list[float]
    ub: list[float]
    obj: list[float]
    sense: int  # 1 minimise, -1 maximise
    rows: list[tuple[list[int], list[float], str, float]] = field(default_factory=list)


def make_case(seed: int, index: int, value: float, role: str) -> Case:
    """Case `index` of `seed`: a small MIP with `value` (random sign) in one place of kind `role`."""
    rng = random.Random(f"{seed}:{index}:{value!r}:{role}")
    n = rng.randint(2, 6)
    vtypes = [rng.choice("CBI") for _ in range(n)]
    if all(t == "C" for t in vtypes):
        vtypes[rng.randrange(n)] = rng.choice("BI")
    lb, ub = [], []
    for t in vtypes:
        if t == "B":
            lb.append(0.0)
            ub.append(1.0)
        else:
            low = float(rng.randint(-10, 5))
            lb.append(low)
            ub.append(rng.choice([low + rng.randint(0, 10), INF]))
    obj = [float(rng.randint(-9, 9)) for _ in range(n)]
    case = Case("".join(vtypes), lb, ub, obj, rng.choice([1, -1]))
    for _ in range(rng.randint(1, 4)):
        cols = sorted(rng.sample(range(n), rng.randint(1, n)))
        coeffs = [float(rng.choice([c for c in range(-9, 10) if c != 0])) for _ in cols]
        case.rows.append((cols, coeffs, rng.choice("<>="), float(rng.randint(-20, 20))))
    big = value * rng.choice([1.0, -1.0])
    if role == "coefficient":
        cols, coeffs, _, _ = rng.choice(case.rows)
        coeffs[rng.randrange(len(coeffs))] = big
    elif role == "bound":
        j = rng.randrange(n)
        # A finite bound stays finite at any size on its own side: a lower bound
        # above or an upper bound below (Gurobi's 1e20 rule reads the other as infinite).
        if big > 0:
            case.lb[j], case.ub[j] = big, INF
        else:
            case.lb[j], case.ub[j] = -INF, big
        if case.vtypes[j] == "B":
            case.vtypes = case.vtypes[:j] + "I" + case.vtypes[j + 1:]
    elif role == "rhs":
        cols, coeffs, sense, _ = case.rows[k := rng.randrange(len(case.rows))]
        case.rows[k] = (cols, coeffs, sense, big)
    else:
        case.obj[rng.randrange(n)] = big
    return case


class Engine:
    """The few entry points a case needs, on the installed engine library."""

    def __init__(self, library: str | None) -> None:
        if library is None:
            import velarix_gurobi_highs

            library = velarix_gurobi_highs.library_path()
        lib = C.CDLL(library)
        P, I, D, S = C.c_void_p, C.c_int, C.c_double, C.c_char_p
        PI, PD = C.POINTER(C.c_int), C.POINTER(C.c_double)
        for name, restype, argtypes in [
            ("GRBloadenv", I, [C.POINTER(P), S]), ("GRBfreeenv", None, [P]), ("GRBgetenv", P, [P]),
            ("GRBnewmodel", I, [P, C.POINTER(P), S, I, PD, PD, PD, S, C.POINTER(S)]), ("GRBfreemodel", I, [P]),
            ("GRBaddvars", I, [P, I, I, PI, PI, PD, PD, PD, PD, S, C.POINTER(S)]),
            ("GRBaddconstr", I, [P, I, PI, PD, C.c_char, D, S]), ("GRBsetintparam", I, [P, S, I]),
            ("GRBsetdblparam", I, [P, S, D]),
            ("GRBsetintattr", I, [P, S, I]), ("GRBgetintattr", I, [P, S, PI]), ("GRBoptimize", I, [P]),
        ]:
            fn = getattr(lib, name)
            fn.restype, fn.argtypes = restype, argtypes
        self.lib = lib
        self.env = C.c_void_p()
        code = lib.GRBloadenv(C.byref(self.env), None)
        if code != 0:
            raise RuntimeError(f"GRBloadenv: {code}")
        lib.GRBsetintparam(self.env, b"OutputFlag", 0)

    def solve(self, case: Case, presolve: bool, time_limit: float) -> str:
        """The status the engine reports, or "refused" (10003 on building), or "error <code>"."""
        lib, n = self.lib, len(case.vtypes)
        model = C.c_void_p()
        code = lib.GRBnewmodel(self.env, C.byref(model), b"m", 0, None, None, None, None, None)
        if code != 0:
            return f"error {code}"
        try:
            menv = lib.GRBgetenv(model)
            lib.GRBsetintparam(menv, b"OutputFlag", 0)
            # A MIP over unbounded integer columns may have no end to its search: the limit makes
            # a case that does not return a hang, and one that runs long a status 9.
            lib.GRBsetdblparam(menv, b"TimeLimit", time_limit)
            if not presolve:
                lib.GRBsetintparam(menv, b"Presolve", 0)
            doubles = C.c_double * n
            code = lib.GRBaddvars(model, n, 0, None, None, None, doubles(*case.obj), doubles(*case.lb),
                                  doubles(*case.ub), case.vtypes.encode(), None)
            for cols, coeffs, sense, rhs in case.rows:
                if code == 0:
                    code = lib.GRBaddconstr(model, len(cols), (C.c_int * len(cols))(*cols),
                                            (C.c_double * len(cols))(*coeffs), sense.encode(), rhs, None)
            if code == 0:
                code = lib.GRBsetintattr(model, b"ModelSense", case.sense)
            if code == 10003:
                return "refused"
            if code == 0:
                code = lib.GRBoptimize(model)
            if code != 0:
                return f"error {code}"
            status = C.c_int()
            lib.GRBgetintattr(model, b"Status", C.byref(status))
            return f"status {status.value}"
        finally:
            lib.GRBfreemodel(model)


def child(args: argparse.Namespace) -> None:
    """Runs the cases it is given, announcing each before and after on stdout."""
    engine = Engine(args.library)
    value, presolve = float(args.child_value), args.child_presolve == "on"
    for index in range(args.first, args.first + args.count):
        print(f"start {index}", flush=True)
        outcome = engine.solve(make_case(args.seed, index, value, args.role), presolve, args.time_limit)
        print(f"done {index} {outcome}", flush=True)


def run_cases(args: argparse.Namespace, value: float, presolve: str) -> Iterator[tuple[int, str]]:
    """(case, outcome) for every case, children restarted after a crash or a hang."""
    next_case, end = args.first, args.first + args.count
    while next_case < end:
        count = min(args.batch, end - next_case)
        command = [sys.executable, os.path.abspath(__file__), "--child-value", repr(value), "--child-presolve",
                   presolve, "--seed", str(args.seed), "--role", args.role, "--first", str(next_case), "--count",
                   str(count), "--time-limit", str(args.time_limit)]
        if args.library is not None:
            command += ["--library", args.library]
        proc = subprocess.Popen(command, stdout=subprocess.PIPE, start_new_session=True)
        assert proc.stdout is not None
        fd = proc.stdout.fileno()
        selector = selectors.DefaultSelector()
        selector.register(fd, selectors.EVENT_READ)
        current, started, pending, ended = None, time.monotonic(), b"", False
        while not ended:
            # Whole lines from what the child wrote (read unbuffered, so that select sees every line).
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                word, index, *rest = line.decode().split(maxsplit=2)
                if word == "start":
                    current, started = int(index), time.monotonic()
                else:
                    current = None
                    yield int(index), rest[0].strip()
            waited = args.timeout - (time.monotonic() - started)
            if current is not None and waited <= 0:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
                yield current, "hang"
                next_case = current + 1
                break
            if not selector.select(timeout=max(waited, 0.05) if current is not None else 1.0):
                continue
            chunk = os.read(fd, 65536)
            if chunk:
                pending += chunk
                continue
            ended = True  # the child closed its output: it ended
            code = proc.wait()
            if current is not None:
                yield current, f"crash (signal {-code})" if code < 0 else f"crash (exit {code})"
                next_case = current + 1
            elif code != 0:
                raise RuntimeError(f"a child failed before its first case (exit {code})")
            else:
                next_case += count
        selector.close()
        proc.stdout.close()


def main(argv: Sequence[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--values", type=float, nargs="+", default=[1e15, 1e20])
    parser.add_argument("--role", choices=ROLES, default="coefficient")
    parser.add_argument("--presolve", choices=["on", "off"], nargs="+", default=["on", "off"])
    parser.add_argument("--seed", type=int, default=0)
    parser.add_argument("--first", type=int, default=0)
    parser.add_argument("--count", type=int, default=1000)
    parser.add_argument("--batch", type=int, default=500, help="cases per child process")
    parser.add_argument("--time-limit", type=float, default=5.0, help="the TimeLimit of each solve")
    parser.add_argument("--timeout", type=float, default=60.0,
                        help="seconds beyond which a case counts as a hang (well beyond the TimeLimit)")
    parser.add_argument("--library", help="the engine library to run (default: the installed one)")
    parser.add_argument("--json", action="store_true", help="one JSON object per line instead of text")
    parser.add_argument("--child-value", help=argparse.SUPPRESS)
    parser.add_argument("--child-presolve", help=argparse.SUPPRESS)
    args = parser.parse_args(argv)
    if args.child_value is not None:
        child(args)
        return 0
    failed = False
    for value in args.values:
        for presolve in args.presolve:
            started = time.monotonic()
            outcomes: Counter[str] = Counter()
            faults = []
            for index, outcome in run_cases(args, value, presolve):
                kind = outcome.split()[0]
                outcomes[kind if kind in ("crash", "hang", "refused") else outcome] += 1
                if kind in ("crash", "hang"):
                    faults.append((index, outcome))
            failed = failed or bool(faults)
            row = {"value": value, "role": args.role, "presolve": presolve, "seed": args.seed, "first": args.first,
                   "count": args.count, "crashes": outcomes["crash"], "hangs": outcomes["hang"],
                   "refused": outcomes["refused"], "seconds": round(time.monotonic() - started, 1),
                   "outcomes": dict(sorted(outcomes.items())), "faults": faults}
            if args.json:
                print(json.dumps(row), flush=True)
            else:
                print(f"{args.role} {value:g} presolve {presolve}: {args.count} cases, {row['crashes']} crashes, "
                      f"{row['hangs']} hangs, {row['refused']} refused, {row['seconds']} s; "
                      f"{row['outcomes']}; faults {faults[:10]}", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
