"""Read a linear or mixed-integer program from an MPS file and solve it.

    python mps_model.py [--dll-path PATH_TO_LIBGUROBI] [FILE.mps]

Without FILE it solves data/afiro.mps (next to this script) and checks the
result against that problem's published optimum. Without --dll-path the
module searches for the Gurobi library itself.
Exit codes: 0 solved (with the known optimum, for afiro), 1 a wrong or
missing answer, 2 a file this reader cannot use, 3 the library would not
start an environment (no usable license).

The reader takes free-format MPS and fixed-format files whose names hold no
blanks: sections NAME, OBJSENSE, ROWS, COLUMNS (with integer MARKER lines),
RHS, BOUNDS (UP, LO, FX, FR, MI, PL, BV, LI, UI) and ENDATA. It refuses
RANGES.
"""

from __future__ import annotations

import argparse
import math
import sys
from dataclasses import dataclass, field
from pathlib import Path
from typing import Literal

import velarix_gurobi

AFIRO = Path(__file__).resolve().parent / "data" / "afiro.mps"
# From the Netlib LP collection's problem summary table.
AFIRO_OPTIMUM = -4.6475314286e02

EXIT_WRONG_ANSWER = 1
EXIT_BAD_FILE = 2
EXIT_NO_LICENSE = 3

SENSE_OF_ROW_TYPE: dict[str, Literal["<", "=", ">"]] = {"E": "=", "L": "<", "G": ">"}


class MpsError(ValueError):
    """A file, or a part of one, that this reader cannot use."""


@dataclass
class Row:
    name: str
    type: str  # "E", "L" or "G"
    rhs: float = 0.0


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


def read_mps(path: str | Path) -> MpsProblem:
    """The problem in an MPS file; MpsError for anything this reader cannot use."""
    problem = MpsProblem()
    rows: dict[str, Row] = {}
    free_rows: set[str] = set()
    columns: dict[str, Column] = {}
    section = None
    in_integer_block = False

    with open(path, encoding="ascii") as lines:
        for number, line in enumerate(lines, start=1):
            if not line.strip() or line.startswith("*"):
                continue
            tokens = line.split()
            where = f"{path}:{number}"

            if not line[0].isspace():  # a section header
                section = tokens[0].upper()
                if section not in SECTIONS:
                    raise MpsError(f"{where}: unknown section {tokens[0]!r}")
                if section == "NAME":
                    problem.name = tokens[1] if len(tokens) > 1 else ""
                elif section == "OBJSENSE" and len(tokens) > 1:
                    problem.maximize = _objective_sense(tokens[1], where)
                elif section == "RANGES":
                    raise MpsError(f"{where}: the RANGES section is not supported")
                elif section == "ENDATA":
                    break
                continue

            if section == "OBJSENSE":
                problem.maximize = _objective_sense(tokens[0], where)
            elif section == "ROWS":
                if len(tokens) != 2:
                    raise MpsError(f"{where}: a row needs a type and a name")
                row_type, name = tokens[0].upper(), tokens[1]
                if name in rows or name in free_rows:
                    raise MpsError(f"{where}: row {name!r} appears twice")
                if row_type == "N":
                    if problem.objective:
                        free_rows.add(name)
                    else:
                        problem.objective = name
                elif row_type in SENSE_OF_ROW_TYPE:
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
            elif section == "RHS":
                # The name of the right-hand-side set is optional.
                pairs = tokens[1:] if len(tokens) % 2 == 1 else tokens
                for row_name, text in zip(pairs[0::2], pairs[1::2]):
                    value = _number(text, where)
                    if row_name == problem.objective:
                        # A right-hand side on the objective is minus its constant.
                        problem.objective_constant = -value
                    elif row_name in rows:
                        rows[row_name].rhs = value
                    elif row_name not in free_rows:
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
    model.add_constraints(
        [row_terms[row.name][0] for row in problem.rows],
        [row_terms[row.name][1] for row in problem.rows],
        [0.0] * len(problem.rows),
        [SENSE_OF_ROW_TYPE[row.type] for row in problem.rows],
        [row.rhs for row in problem.rows],
        names=[row.name for row in problem.rows],
    )
    model.set_objective(ids, [c.cost for c in problem.columns], problem.objective_constant,
                        1 if problem.maximize else 0)
    return ids


def open_model(name: str, dll_path: str | None) -> velarix_gurobi.Model:
    """A new model, or exit 3 when the library refuses to start an environment."""
    try:
        return velarix_gurobi.Model(name=name, dll_path=dll_path)
    except BaseException as error:
        # The module's construction failure derives from BaseException.
        if type(error).__name__ == "InternalFailure" and "environment" in str(error):
            print(f"mps_model: the Gurobi library would not start an environment (no usable license?): {error}",
                  file=sys.stderr)
            raise SystemExit(EXIT_NO_LICENSE) from None
        raise


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dll-path", help="the Gurobi library to load (default: search for it)")
    parser.add_argument("file", nargs="?", type=Path, help="the MPS file (default: the afiro problem)")
    args = parser.parse_args(argv)
    path = args.file or AFIRO

    try:
        problem = read_mps(path)
    except (MpsError, OSError, UnicodeDecodeError) as error:
        print(f"mps_model: {error}", file=sys.stderr)
        return EXIT_BAD_FILE
    print(f"{problem.name or path.name}: {len(problem.rows)} rows, {len(problem.columns)} columns, "
          f"{sum(c.integer for c in problem.columns)} integer")

    model = open_model(problem.name or "mps", args.dll_path)
    model.set_optimizer_attr("Silent", True)
    build_model(model, problem)
    status = model.optimize()
    value = model.get_objective_value()
    if status != 1 or value is None:
        print(f"mps_model: no optimal solution (status {status})", file=sys.stderr)
        return EXIT_WRONG_ANSWER
    print(f"optimum: {value:.4f}")

    if args.file is None and not math.isclose(value, AFIRO_OPTIMUM, rel_tol=1e-6):
        print(f"mps_model: expected the optimum {AFIRO_OPTIMUM} of afiro, got {value}", file=sys.stderr)
        return EXIT_WRONG_ANSWER
    return 0


if __name__ == "__main__":
    sys.exit(main())
