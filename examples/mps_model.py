"""Read a linear or mixed-integer program from an MPS file and solve it.

    python mps_model.py [--dll-path PATH_TO_LIBGUROBI] [--time-limit SECONDS] [FILE.mps[.gz]]

Without FILE it solves data/afiro.mps (next to this script). A file named like
one of the instances in data/ (Netlib LPs and MIPLIB 3 MIPs) has its result
checked against that instance's published optimum. Without --dll-path the
module loads the library named by VELARIX_GUROBI_LIBRARY, or else searches for
the Gurobi library itself and falls back to the HiGHS engine when none starts
for lack of a license.
Exit codes: 0 solved (with the published optimum, for a known instance), 1 a
wrong or missing answer (including a time limit reached), 2 a file this reader
cannot use, 3 the library would not start an environment (no usable license).

The reader takes free-format MPS, and fixed-format MPS whose names hold blanks
(it falls back to the fixed columns when a file does not read as free format),
plain or gzipped: sections NAME, OBJSENSE, ROWS, COLUMNS (with integer MARKER
lines), RHS (a right-hand side on the objective row is minus its constant),
RANGES, BOUNDS (UP, LO, FX, FR, MI, PL, BV, LI, UI) and ENDATA.
"""

from __future__ import annotations

import argparse
import gzip
import math
import sys
from dataclasses import dataclass, field
from pathlib import Path
from typing import IO, Callable, Iterator, Literal

import velarix_gurobi
from model_opening import EXIT_BAD_FILE, EXIT_WRONG_ANSWER, open_model

DATA = Path(__file__).resolve().parent / "data"
AFIRO = DATA / "afiro.mps"


@dataclass(frozen=True)
class KnownOptimum:
    value: float
    # Relative tolerance of the check. The published figures carry 11
    # significant digits at best, and solvers meet them to about 1e-10;
    # forplan's (computed in 1988) is 3.3e-7 relative away from what solvers
    # find today.
    rel_tol: float = 1e-7


# Netlib's LP problem summary table and MIPLIB 3's optimal solutions. e226's
# table entry leaves out the objective constant (+7.113, from the file's RHS on
# the objective row); the value here includes it.
KNOWN_OPTIMA = {
    "afiro": KnownOptimum(-4.6475314286e02),
    "e226": KnownOptimum(-1.1638929066e01),
    "forplan": KnownOptimum(-6.6421873953e02, rel_tol=1e-6),
    "seba": KnownOptimum(1.5711600000e04),
    "stair": KnownOptimum(-2.5126695119e02),
    "shell": KnownOptimum(1.2088253460e09),
    "flugpl": KnownOptimum(1201500.0),
    "egout": KnownOptimum(568.1007),
    "lseu": KnownOptimum(1120.0),
    "gt2": KnownOptimum(21166.0),
    "p0548": KnownOptimum(8691.0),
    "bell5": KnownOptimum(8966406.49152),
}
AFIRO_OPTIMUM = KNOWN_OPTIMA["afiro"].value


OPTIMAL = 1


class MpsError(ValueError):
    """A file, or a part of one, that this reader cannot use."""


@dataclass
class Row:
    name: str
    type: str  # "E", "L" or "G"
    rhs: float = 0.0
    range: float | None = None  # from RANGES: makes the row two-sided

    def bounds(self) -> tuple[float, float]:
        """The interval the row's activity must lie in."""
        if self.range is None:
            return {"E": (self.rhs, self.rhs), "L": (-math.inf, self.rhs), "G": (self.rhs, math.inf)}[self.type]
        width = abs(self.range)
        if self.type == "L":
            return self.rhs - width, self.rhs
        if self.type == "G":
            return self.rhs, self.rhs + width
        # An equality row stretches towards the range's sign.
        return (self.rhs, self.rhs + width) if self.range >= 0 else (self.rhs - width, self.rhs)


@dataclass
class Column:
    name: str
    integer: bool = False
    lower: float = 0.0
    upper: float = math.inf
    cost: float = 0.0
    entries: dict[str, float] = field(default_factory=dict)  # constraint row name -> coefficient


@dataclass
class MpsProblem:
    name: str = ""
    objective: str = ""  # the first N row; later N rows are dropped
    maximize: bool = False
    objective_constant: float = 0.0
    rows: list[Row] = field(default_factory=list)
    columns: list[Column] = field(default_factory=list)


SECTIONS = {"NAME", "OBJSENSE", "ROWS", "COLUMNS", "RHS", "RANGES", "BOUNDS", "ENDATA"}
# Fixed format: fields at columns 2-3, 5-12, 15-22, 25-36, 40-47 and 50-61.
FIXED_FIELDS = ((1, 3), (4, 12), (14, 22), (24, 36), (39, 47), (49, 61))


def free_fields(line: str) -> list[str]:
    return line.split()


def fixed_fields(line: str) -> list[str]:
    """The non-blank fields of a fixed-format data line; names may hold blanks."""
    if "MARKER" in line.upper():
        return line.split()
    fields = [line[start:end].strip() for start, end in FIXED_FIELDS]
    if line[61:].strip():
        raise MpsError("text past column 61")
    return [f for f in fields if f]


def open_text(path: str | Path) -> IO[str]:
    if str(path).endswith(".gz"):
        return gzip.open(path, "rt", encoding="ascii")
    return open(path, encoding="ascii")


def read_mps(path: str | Path) -> MpsProblem:
    """The problem in an MPS file; MpsError for anything this reader cannot use.

    Free format first; a file that does not read that way is read again in
    fixed format, and when neither works the free-format complaint is raised.
    """
    with open_text(path) as stream:
        lines = stream.readlines()
    try:
        return _read(path, lines, free_fields)
    except MpsError as free_error:
        try:
            return _read(path, lines, fixed_fields)
        except MpsError:
            raise free_error from None


FieldSplitter = Callable[[str], list[str]]


def _records(path: str | Path, lines: list[str], fields_of: FieldSplitter) -> Iterator[tuple[str, bool, list[str]]]:
    """(where, is a section header, fields) of each line that carries something."""
    for number, line in enumerate(lines, start=1):
        line = line.rstrip("\r\n")
        if not line.strip() or line.startswith("*"):
            continue
        where = f"{path}:{number}"
        if not line[0].isspace():
            yield where, True, line.split()
            continue
        try:
            yield where, False, fields_of(line)
        except MpsError as error:
            raise MpsError(f"{where}: {error}") from None


def _read(path: str | Path, lines: list[str], fields_of: FieldSplitter) -> MpsProblem:
    problem = MpsProblem()
    rows: dict[str, Row] = {}
    free_rows: set[str] = set()
    columns: dict[str, Column] = {}
    section = None
    in_integer_block = False

    for where, header, tokens in _records(path, lines, fields_of):
        if header:
            section = tokens[0].upper()
            if section not in SECTIONS:
                raise MpsError(f"{where}: unknown section {tokens[0]!r}")
            if section == "NAME":
                problem.name = tokens[1] if len(tokens) > 1 else ""
            elif section == "OBJSENSE" and len(tokens) > 1:
                problem.maximize = _objective_sense(tokens[1], where)
            elif section == "ENDATA":
                break
            continue

        if section == "OBJSENSE":
            problem.maximize = _objective_sense(tokens[0], where)
        elif section == "ROWS":
            if len(tokens) != 2:
                raise MpsError(f"{where}: a row needs a type and a name")
            row_type, name = tokens[0].upper(), tokens[1]
            if name in rows or name in free_rows or name == problem.objective:
                raise MpsError(f"{where}: row {name!r} appears twice")
            if row_type == "N":
                if problem.objective:
                    free_rows.add(name)
                else:
                    problem.objective = name
            elif row_type in ("E", "L", "G"):
                rows[name] = Row(name, row_type)
            else:
                raise MpsError(f"{where}: unknown row type {tokens[0]!r}")
        elif section == "COLUMNS":
            if len(tokens) >= 3 and tokens[1].strip("'").upper() == "MARKER":
                marker = tokens[2].strip("'").upper()
                if marker not in ("INTORG", "INTEND"):
                    raise MpsError(f"{where}: unknown marker {tokens[2]!r}")
                in_integer_block = marker == "INTORG"
                continue
            if len(tokens) not in (3, 5):
                raise MpsError(f"{where}: a column line holds a name and one or two (row, value) pairs")
            column = columns.get(tokens[0])
            if column is None:
                column = columns[tokens[0]] = Column(tokens[0], integer=in_integer_block)
            for row_name, text in zip(tokens[1::2], tokens[2::2]):
                value = _number(text, where)
                if row_name == problem.objective:
                    column.cost += value
                elif row_name in rows:
                    column.entries[row_name] = column.entries.get(row_name, 0.0) + value
                elif row_name not in free_rows:
                    raise MpsError(f"{where}: unknown row {row_name!r}")
        elif section in ("RHS", "RANGES"):
            for row_name, value in _row_values(tokens, where):
                if section == "RHS" and row_name == problem.objective:
                    # A right-hand side on the objective is minus its constant.
                    problem.objective_constant = -value
                elif row_name in rows:
                    if section == "RHS":
                        rows[row_name].rhs = value
                    else:
                        rows[row_name].range = value
                elif row_name not in free_rows and row_name != problem.objective:
                    raise MpsError(f"{where}: unknown row {row_name!r}")
        elif section == "BOUNDS":
            _apply_bound(tokens, columns, where)
        else:
            raise MpsError(f"{where}: data outside a section")

    if not problem.objective:
        raise MpsError(f"{path}: no objective (N) row")
    problem.rows = list(rows.values())
    problem.columns = list(columns.values())
    return problem


def _row_values(tokens: list[str], where: str) -> list[tuple[str, float]]:
    """The (row, value) pairs of an RHS or RANGES line, whose set name is optional."""
    if len(tokens) not in (2, 3, 4, 5):
        raise MpsError(f"{where}: expected one or two (row, value) pairs")
    pairs = tokens[1:] if len(tokens) % 2 == 1 else tokens
    return [(row_name, _number(text, where)) for row_name, text in zip(pairs[0::2], pairs[1::2])]

def _number(text: str, where: str) -> float:
    try:
        return float(text)
    except ValueError:
        raise MpsError(f"{where}: {text!r} is not a number") from None


def _objective_sense(word: str, where: str) -> bool:
    word = word.upper()
    if word in ("MAX", "MAXIMIZE"):
        return True
    if word in ("MIN", "MINIMIZE"):
        return False
    raise MpsError(f"{where}: unknown objective sense {word!r}")


VALUE_BOUNDS = {"UP", "LO", "FX", "LI", "UI"}
FLAG_BOUNDS = {"FR", "MI", "PL", "BV"}


def _apply_bound(tokens: list[str], columns: dict[str, Column], where: str) -> None:
    kind = tokens[0].upper()
    value = 0.0  # only the value bounds read it
    if kind in VALUE_BOUNDS:
        # type [set name] column value
        if len(tokens) not in (3, 4):
            raise MpsError(f"{where}: a {kind} bound needs a column and a value")
        name, value = tokens[-2], _number(tokens[-1], where)
    elif kind in FLAG_BOUNDS:
        # type [set name] column [value, which BV may carry and nobody needs]
        if len(tokens) not in (2, 3, 4):
            raise MpsError(f"{where}: a {kind} bound needs a column")
        name = tokens[2 if len(tokens) >= 3 else 1]
    else:
        raise MpsError(f"{where}: unknown bound type {tokens[0]!r}")
    column = columns.get(name)
    if column is None:
        raise MpsError(f"{where}: unknown column {name!r}")

    if kind in ("UP", "UI"):
        column.upper = value
        # An old convention: a negative upper bound on a column still at its
        # default lower bound of 0 makes that lower bound minus infinity.
        if value < 0 and column.lower == 0.0:
            column.lower = -math.inf
    elif kind in ("LO", "LI"):
        column.lower = value
    elif kind == "FX":
        column.lower = column.upper = value
    elif kind == "FR":
        column.lower, column.upper = -math.inf, math.inf
    elif kind == "MI":
        column.lower = -math.inf
    elif kind == "PL":
        column.upper = math.inf
    elif kind == "BV":
        column.lower, column.upper = 0.0, 1.0
    if kind in ("LI", "UI", "BV"):
        column.integer = True


def row_constraints(problem: MpsProblem) -> list[tuple[str, Literal["<", "=", ">"], float]]:
    """(row name, sense, right-hand side) of each constraint the problem's rows make.

    A ranged row becomes two constraints on the same terms, both under its name.
    """
    constraints: list[tuple[str, Literal["<", "=", ">"], float]] = []
    for row in problem.rows:
        lower, upper = row.bounds()
        if lower == upper:
            constraints.append((row.name, "=", lower))
            continue
        if lower > -math.inf:
            constraints.append((row.name, ">", lower))
        if upper < math.inf:
            constraints.append((row.name, "<", upper))
    return constraints


def build_model(model: velarix_gurobi.Model, problem: MpsProblem) -> list[int]:
    """Adds the problem's variables, rows and objective to an empty model; returns the variable ids."""
    ids = model.add_variables(
        len(problem.columns),
        names=[c.name for c in problem.columns],
        vtypes=["I" if c.integer else "C" for c in problem.columns],
        lbs=[c.lower for c in problem.columns],
        ubs=[c.upper for c in problem.columns],
    )
    row_terms: dict[str, tuple[list[int], list[float]]] = {row.name: ([], []) for row in problem.rows}
    for var_id, column in zip(ids, problem.columns):
        for row_name, coefficient in column.entries.items():
            row_vars, row_coeffs = row_terms[row_name]
            row_vars.append(var_id)
            row_coeffs.append(coefficient)
    constraints = row_constraints(problem)
    model.add_constraints(
        [row_terms[name][0] for name, _, _ in constraints],
        [row_terms[name][1] for name, _, _ in constraints],
        [0.0] * len(constraints),
        [sense for _, sense, _ in constraints],
        [rhs for _, _, rhs in constraints],
        names=[name for name, _, _ in constraints],
    )
    model.set_objective(ids, [c.cost for c in problem.columns], problem.objective_constant,
                        1 if problem.maximize else 0)
    return ids




def known_optimum(path: Path) -> tuple[str, KnownOptimum] | None:
    """The published optimum of the instance a file is named after, if it is one of ours."""
    name = path.name.lower().removesuffix(".gz").removesuffix(".mps")
    known = KNOWN_OPTIMA.get(name)
    return (name, known) if known is not None else None


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dll-path", help="the Gurobi library to load (default: VELARIX_GUROBI_LIBRARY, "
                                           "else search for the Gurobi library)")
    parser.add_argument("--time-limit", type=float, default=None,
                        help="seconds the solver may take; reaching it is a failure (default: none)")
    parser.add_argument("file", nargs="?", type=Path, help="the MPS file (default: the afiro problem)")
    args = parser.parse_args(argv)
    path = args.file or AFIRO

    try:
        problem = read_mps(path)
    except (MpsError, OSError, UnicodeDecodeError, EOFError) as error:
        print(f"mps_model: {error}", file=sys.stderr)
        return EXIT_BAD_FILE
    integers = sum(c.integer for c in problem.columns)
    print(f"{problem.name or path.name}: {len(problem.rows)} rows, {len(problem.columns)} columns, "
          f"{integers} integer")

    model = open_model(problem.name or "mps", args.dll_path, "mps_model")
    model.set_optimizer_attr("Silent", True)
    if integers:
        # Prove optimality instead of stopping within the default relative gap of 1e-4.
        model.set_optimizer_attr("MIPGap", 0)
    if args.time_limit is not None:
        model.set_optimizer_attr("TimeLimit", args.time_limit)
    build_model(model, problem)
    status = model.optimize()
    value = model.get_objective_value()
    if status != OPTIMAL or value is None:
        reason = " (time limit reached?)" if args.time_limit is not None and status == 0 else ""
        print(f"mps_model: no optimal solution (status {status}){reason}", file=sys.stderr)
        return EXIT_WRONG_ANSWER
    print(f"optimum: {value:.4f}")

    known = known_optimum(path)
    if known is not None:
        name, optimum = known
        if not math.isclose(value, optimum.value, rel_tol=optimum.rel_tol):
            print(f"mps_model: expected the optimum {optimum.value} of {name}, got {value}", file=sys.stderr)
            return EXIT_WRONG_ANSWER
    return 0


if __name__ == "__main__":
    sys.exit(main())
