"""The example programs: their known answers, the MPS reader, and how they run and exit."""

from __future__ import annotations

import functools
import gzip
import importlib.util
import itertools
import math
import os
import subprocess
import sys
from pathlib import Path
from types import ModuleType

import pytest

from fake_solver import FakeSolver
from solver_contract import ERROR

EXAMPLES_DIR = Path(__file__).resolve().parents[3] / "examples"
EXAMPLES = ("transportation", "knapsack", "mps_model")
# What each example prints when it has solved its problem.
OPTIMUM_LINES = {
    "transportation": "optimum: 420.0000",
    "knapsack": "optimum: 480.0000",
    "mps_model": "optimum: -464.7531",
}


@functools.cache
def example(name: str) -> ModuleType:
    spec = importlib.util.spec_from_file_location(f"example_{name}", EXAMPLES_DIR / f"{name}.py")
    module = importlib.util.module_from_spec(spec)
    sys.modules[spec.name] = module  # dataclasses look their module up while the file runs
    spec.loader.exec_module(module)
    return module


def environment_starts(library: str) -> bool:
    import velarix_gurobi

    try:
        velarix_gurobi.Model(dll_path=library)
    except BaseException as error:
        if type(error).__name__ != "InternalFailure":
            raise
        return False
    return True


def run_example(name: str, *args: str, cwd: Path, env: dict[str, str] | None = None) -> subprocess.CompletedProcess:
    return subprocess.run(
        [sys.executable, str(EXAMPLES_DIR / f"{name}.py"), *args],
        capture_output=True, text=True, cwd=cwd, env=env, timeout=300,
    )


# The known answers, checked without any solver ----------------------------------


def test_knapsack_known_optimum_is_the_best_subset() -> None:
    knapsack = example("knapsack")
    best_value, best_subsets = -1, []
    for chosen in itertools.product((0, 1), repeat=len(knapsack.ITEMS)):
        items = [item for item, take in zip(knapsack.ITEMS, chosen) if take]
        if sum(weight for _, _, weight in items) > knapsack.CAPACITY:
            continue
        value = sum(v for _, v, _ in items)
        if value > best_value:
            best_value, best_subsets = value, [items]
        elif value == best_value:
            best_subsets.append(items)
    assert best_value == knapsack.KNOWN_OPTIMUM
    assert len(best_subsets) == 1


def test_transportation_known_plan_is_the_least_cost_plan() -> None:
    optimize = pytest.importorskip("scipy.optimize")
    transportation = example("transportation")
    routes = list(transportation.COST)
    plants, markets = transportation.PLANTS, transportation.MARKETS
    capacity_rows = [[1.0 if route[0] == plant else 0.0 for route in routes] for plant in plants]
    demand_rows = [[-1.0 if route[1] == market else 0.0 for route in routes] for market in markets]
    result = optimize.linprog(
        [transportation.COST[route] for route in routes],
        A_ub=capacity_rows + demand_rows,
        b_ub=list(plants.values()) + [-d for d in markets.values()],
        bounds=[(0, None)] * len(routes),
    )
    assert result.status == 0
    assert result.fun == pytest.approx(transportation.KNOWN_OPTIMUM)
    planned = [transportation.KNOWN_SHIPMENTS.get(route, 0.0) for route in routes]
    assert list(result.x) == pytest.approx(planned)


# The MPS reader -------------------------------------------------------------------


def test_reader_loads_afiro() -> None:
    mps = example("mps_model")
    problem = mps.read_mps(mps.AFIRO)
    # Netlib's table: 28 rows with the objective, 32 columns, 88 nonzeros.
    assert (problem.name, problem.objective, problem.maximize) == ("AFIRO", "COST", False)
    assert len(problem.rows) == 27
    assert len(problem.columns) == 32
    assert sum(len(c.entries) for c in problem.columns) + sum(c.cost != 0 for c in problem.columns) == 88
    assert not any(c.integer for c in problem.columns)
    assert all((c.lower, c.upper) == (0.0, math.inf) for c in problem.columns)
    rows = {row.name: row for row in problem.rows}
    assert (rows["R09"].type, rows["X05"].type, rows["X50"].rhs, rows["R23"].rhs) == ("E", "L", 310.0, 44.0)
    columns = {c.name: c for c in problem.columns}
    assert columns["X01"].entries == {"X48": 0.301, "R09": -1.0, "R10": -1.06, "X05": 1.0}
    assert columns["X39"].cost == 10.0 and columns["X39"].entries == {"R23": 1.0}


INSTANCES = sorted(example("mps_model").KNOWN_OPTIMA)


def instance_path(name: str) -> Path:
    (path,) = (EXAMPLES_DIR / "data").glob(f"{name}.mps*")
    return path


@pytest.mark.parametrize("name", INSTANCES)
def test_reader_gives_each_instance_its_published_optimum(name: str) -> None:
    """What the reader made, solved by another code (scipy's), must give the published optimum."""
    optimize = pytest.importorskip("scipy.optimize")
    np = pytest.importorskip("numpy")
    mps = example("mps_model")
    problem = mps.read_mps(instance_path(name))
    column = {c.name: j for j, c in enumerate(problem.columns)}
    matrix = np.zeros((len(problem.rows), len(problem.columns)))
    for i, row in enumerate(problem.rows):
        for c in problem.columns:
            matrix[i, column[c.name]] = c.entries.get(row.name, 0.0)
    lower, upper = zip(*(row.bounds() for row in problem.rows))
    sign = -1.0 if problem.maximize else 1.0
    result = optimize.milp(
        [sign * c.cost for c in problem.columns],
        constraints=optimize.LinearConstraint(matrix, lower, upper),
        bounds=optimize.Bounds([c.lower for c in problem.columns], [c.upper for c in problem.columns]),
        integrality=[int(c.integer) for c in problem.columns],
        options={"time_limit": 60, "mip_rel_gap": 0},
    )
    assert result.status == 0, result.message
    known = mps.KNOWN_OPTIMA[name]
    assert sign * result.fun + problem.objective_constant == pytest.approx(known.value, rel=known.rel_tol)


SMALL_MPS = """\
* every bound type, a marker block and the optional parts
NAME          SMALL
OBJSENSE
    MAX
ROWS
 N  profit
 G  lower
 L  upper
 N  spare
COLUMNS
    a         profit     1.0   lower      2.0
    a         spare      9.0
    MARKER    'MARKER'   'INTORG'
    b         profit     2.0   upper      1.0
    c         upper      1.5
    MARKER    'MARKER'   'INTEND'
    d         lower     -1.0
    e         upper      3.0
    f         lower      1.0
    g         upper      1.0
    h         lower      1.0
    i         upper      1.0
    j         lower      1.0
    k         upper      1.0
RHS
    rhs       lower      4.0   profit    -2.5
    upper     8.0
BOUNDS
 UP bnd       a          5.0
 LO bnd       b          1.0
 FX bnd       c          2.5
 FR bnd       d
 MI bnd       e
 UP bnd       e          7.0
 PL bnd       f
 BV bnd       g
 LI bnd       h          -3
 UI bnd       i          9
 UP           j          -2.0
 MI k
ENDATA
"""


def test_reader_handles_every_section_and_bound(tmp_path: Path) -> None:
    mps = example("mps_model")
    path = tmp_path / "small.mps"
    path.write_text(SMALL_MPS)
    problem = mps.read_mps(path)

    assert (problem.name, problem.objective, problem.maximize) == ("SMALL", "profit", True)
    assert problem.objective_constant == 2.5
    assert [(r.name, r.type, r.rhs) for r in problem.rows] == [("lower", "G", 4.0), ("upper", "L", 8.0)]
    inf = math.inf
    assert [(c.name, c.integer, c.lower, c.upper, c.cost) for c in problem.columns] == [
        ("a", False, 0.0, 5.0, 1.0),
        ("b", True, 1.0, inf, 2.0),
        ("c", True, 2.5, 2.5, 0.0),
        ("d", False, -inf, inf, 0.0),
        ("e", False, -inf, 7.0, 0.0),
        ("f", False, 0.0, inf, 0.0),
        ("g", True, 0.0, 1.0, 0.0),
        ("h", True, -3.0, inf, 0.0),
        ("i", True, 0.0, 9.0, 0.0),
        ("j", False, -inf, -2.0, 0.0),
        ("k", False, -inf, inf, 0.0),
    ]
    # The second N row is dropped along with its entries.
    assert problem.columns[0].entries == {"lower": 2.0}


def fixed_line(kind: str, name: str, *pairs: tuple[str, str]) -> str:
    """A fixed-format data line: fields at columns 2, 5, 15, 25 (to 36), 40 and 50 (to 61)."""
    line = ""
    for start, text in zip((1, 4, 14, 24, 39, 49), [kind, name, *itertools.chain(*pairs)]):
        line = line.ljust(start) + (text.rjust(12) if start in (24, 49) else text)
    return line


# Names with blanks, the objective row not first, and every kind of range.
FIXED_MPS = "\n".join([
    "NAME          RANGED",
    "ROWS",
    " L  CAP 1", " N  COST", " E  BAL 1", " E  BAL 2", " G  DEM 1",
    "COLUMNS",
    fixed_line("", "X 1", ("COST", "1."), ("CAP 1", "1.")),
    fixed_line("", "X 1", ("BAL 1", "1."), ("BAL 2", "1.")),
    fixed_line("", "X 1", ("DEM 1", "1.")),
    fixed_line("", "Y 2", ("COST", "2."), ("CAP 1", "1.")),
    "RHS",
    fixed_line("", "RHS", ("CAP 1", "10."), ("COST", "-3.")),
    fixed_line("", "RHS", ("BAL 1", "4."), ("BAL 2", "6.")),
    fixed_line("", "RHS", ("DEM 1", "1.")),
    "RANGES",
    fixed_line("", "RNG", ("CAP 1", "4."), ("BAL 1", "2.")),
    fixed_line("", "RNG", ("BAL 2", "-1."), ("DEM 1", "-5.")),
    "BOUNDS",
    fixed_line("UP", "BND", ("Y 2", "7.")),
    "ENDATA",
]) + "\r\n"


def test_reader_takes_gzipped_fixed_format_with_ranges(tmp_path: Path) -> None:
    mps = example("mps_model")
    assert fixed_line("", "X 1", ("COST", "1."), ("CAP 1", "1.")).index("CAP 1") == 39
    path = tmp_path / "ranged.mps.gz"
    with gzip.open(path, "wt", newline="\r\n") as stream:
        stream.write(FIXED_MPS)
    problem = mps.read_mps(path)

    assert (problem.name, problem.objective, problem.objective_constant) == ("RANGED", "COST", 3.0)
    assert [(c.name, c.cost, c.upper) for c in problem.columns] == [("X 1", 1.0, math.inf), ("Y 2", 2.0, 7.0)]
    assert problem.columns[0].entries == {"CAP 1": 1.0, "BAL 1": 1.0, "BAL 2": 1.0, "DEM 1": 1.0}
    # L narrows downwards, G upwards, E towards the range's sign.
    assert mps.row_constraints(problem) == [
        ("CAP 1", ">", 6.0), ("CAP 1", "<", 10.0),
        ("BAL 1", ">", 4.0), ("BAL 1", "<", 6.0),
        ("BAL 2", ">", 5.0), ("BAL 2", "<", 6.0),
        ("DEM 1", ">", 1.0), ("DEM 1", "<", 6.0),
    ]


@pytest.mark.parametrize(
    ("replace", "by", "message"),
    [
        ("RHS\n", "RANGES\n    rng       nosuch     2.0\nRHS\n", "unknown row 'nosuch'"),
        (" FR bnd       d\n", " XX bnd       d\n", "unknown bound type 'XX'"),
        (" FR bnd       d\n", " FR bnd       nosuch\n", "unknown column 'nosuch'"),
        ("    upper     8.0\n", "    nosuch    8.0\n", "unknown row 'nosuch'"),
        (" UI bnd       i          9\n", " UI bnd       i          nine\n", "'nine' is not a number"),
        (" N  profit\n", " Q  profit\n", "unknown row type 'Q'"),
    ],
)
def test_reader_refuses_what_it_cannot_use(tmp_path: Path, replace: str, by: str, message: str) -> None:
    mps = example("mps_model")
    assert replace in SMALL_MPS
    path = tmp_path / "bad.mps"
    path.write_text(SMALL_MPS.replace(replace, by, 1))
    with pytest.raises(mps.MpsError, match=message) as caught:
        mps.read_mps(path)
    assert str(caught.value).startswith(f"{path}:")


def test_afiro_reaches_the_solver_row_by_row(model, fake: FakeSolver) -> None:
    mps = example("mps_model")
    problem = mps.read_mps(mps.AFIRO)
    ids = mps.build_model(model, problem)

    assert ids == list(range(32))
    (add_vars,) = fake.calls("GRBaddvars")
    assert add_vars["numvars"] == 32 and add_vars["varnames"][:2] == ["X01", "X02"]
    rows = fake.calls("GRBaddconstr")
    assert len(rows) == 27
    r09 = rows[0]
    assert (r09["constrname"], r09["sense"], r09["rhs"]) == ("R09", "=", 0.0)
    assert sorted(zip(r09["cind"], r09["cval"])) == [(0, -1.0), (1, 1.0), (2, 1.0)]
    assert [(r["constrname"], r["sense"], r["rhs"]) for r in rows if r["rhs"]] == [
        ("X05", "<", 80.0), ("X17", "<", 80.0), ("X27", "<", 500.0), ("R23", "=", 44.0),
        ("X40", "<", 500.0), ("X50", "<", 310.0), ("X51", "<", 300.0),
    ]
    costs = {c["element"]: c["newvalue"] for c in fake.calls("GRBsetdblattrelement") if c["attrname"] == "Obj"}
    assert costs == {j: c.cost for j, c in enumerate(problem.columns)}
    assert fake.calls("GRBsetintattr")[0]["newvalue"] == 1  # minimise


# Running the examples ------------------------------------------------------------


@pytest.mark.parametrize("name", EXAMPLES)
def test_example_exits_3_when_the_library_refuses_an_environment(
    name: str, fake: FakeSolver, fake_path: str, capsys
) -> None:
    fake.set_result("GRBloadenv", ERROR.NO_LICENSE)
    with pytest.raises(SystemExit) as caught:
        example(name).main(["--dll-path", fake_path])
    assert caught.value.code == 3
    explanation = capsys.readouterr().err.splitlines()
    # One line of its own, then what the module says to do.
    assert "environment" in explanation[0] and "10009" in explanation[0]
    assert explanation[-1].startswith("hint: "), explanation


@pytest.mark.parametrize("name", EXAMPLES)
@pytest.mark.parametrize(("status", "objective_shift"), [(2, 1.0), (3, 0.0), (9, 0.0)])
def test_example_exits_1_on_a_wrong_or_missing_answer(
    name: str, status: int, objective_shift: float, fake: FakeSolver, fake_path: str, capsys
) -> None:
    # The fake claims a status and an objective one away from the known optimum.
    known = float(OPTIMUM_LINES[name].split(": ")[1])
    fake.set_int_attr("Status", status)
    fake.set_dbl_attr("ObjVal", known + objective_shift)
    assert example(name).main(["--dll-path", fake_path]) == 1
    assert capsys.readouterr().err.strip()


@pytest.mark.parametrize("name", EXAMPLES)
@pytest.mark.parametrize("given_by", ["variable", "dll_path"])
def test_example_solves_its_problem(name: str, given_by: str, solver_path: str, tmp_path: Path) -> None:
    # A user switches engines by the variable, or names the library outright.
    if given_by == "variable":
        result = run_example(name, cwd=tmp_path, env=dict(os.environ, VELARIX_GUROBI_LIBRARY=solver_path))
        assert any(line.startswith("No DLL path provided") for line in result.stdout.splitlines())
    else:
        result = run_example(name, "--dll-path", solver_path, cwd=tmp_path)
    assert result.returncode == 0, result.stdout + result.stderr
    assert OPTIMUM_LINES[name] in result.stdout.splitlines()


@pytest.mark.parametrize("name", EXAMPLES)
def test_example_exits_3_without_a_usable_license(name: str, real_path: str, tmp_path: Path) -> None:
    if environment_starts(real_path):
        pytest.skip("the real solver is licensed here")
    result = run_example(name, "--dll-path", real_path, cwd=tmp_path)
    assert result.returncode == 3, result.stdout + result.stderr
    assert "would not start an environment" in result.stderr
    assert "optimum" not in result.stdout


def test_example_finds_the_library_itself(real_path: str, tmp_path: Path) -> None:
    # Leave GUROBI_HOME out so the search goes on to the pip-installed library.
    env = {k: v for k, v in os.environ.items() if k not in ("GUROBI_HOME", "VELARIX_GUROBI_LIBRARY")}
    result = run_example("knapsack", cwd=tmp_path, env=env)
    assert result.stdout.startswith("No DLL path provided")
    assert result.returncode == 0, result.stdout + result.stderr
    # Gurobi where it starts, silently; else the HiGHS engine that stands in for it, said on standard error.
    fallback = "Using the HiGHS engine: the Gurobi library found in the gurobipy package has no license"
    assert (fallback in result.stderr) == (not environment_starts(real_path)), result.stderr
    assert "Using " not in result.stdout
    assert OPTIMUM_LINES["knapsack"] in result.stdout.splitlines()
