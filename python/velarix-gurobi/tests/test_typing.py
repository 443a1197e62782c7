"""The type stub: installed where type checkers look, true to the module, and strict enough.

mypy runs in a subprocess from a scratch folder, so the only stub it can find is
the one installed with the module; tests/ and examples/ hold no stub of their own.
"""

from __future__ import annotations

import importlib.util
import re
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

TESTS = Path(__file__).resolve().parent
SOURCE_STUB = TESTS.parent / "velarix_gurobi.pyi"
EXAMPLES = TESTS.parents[2] / "examples"


def run_mypy(args: list[str], cwd: Path) -> subprocess.CompletedProcess[str]:
    return subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-error-summary", "--show-error-codes",
         "--cache-dir", str(cwd / ".mypy_cache"), *args],
        cwd=cwd, capture_output=True, text=True, timeout=600,
    )


def installed_folder() -> Path:
    spec = importlib.util.find_spec("velarix_gurobi")
    assert spec is not None and spec.origin is not None, "velarix_gurobi is not installed"
    return Path(spec.origin).parent


@pytest.mark.parametrize("relative", ["velarix_gurobi.pyi", "velarix_gurobi-stubs/__init__.pyi"])
def test_the_installed_stubs_are_the_source_stub(relative: str) -> None:
    # The stub-only package is what mypy reads; the file beside the module
    # serves tools that look there. A stale install would make the checks
    # below test an old stub.
    installed = installed_folder() / relative
    assert installed.is_file(), f"{relative} is not installed beside the module"
    assert installed.read_text() == SOURCE_STUB.read_text()


def test_the_stub_matches_the_runtime_module(tmp_path: Path) -> None:
    # stubtest compares every name, parameter and default of the stub with the
    # module's own signatures.
    result = subprocess.run(
        [sys.executable, "-m", "mypy.stubtest", "velarix_gurobi"],
        cwd=tmp_path, capture_output=True, text=True, timeout=600,
    )
    assert result.returncode == 0, result.stdout + result.stderr


# The oldest Python mypy still checks for (the module serves 3.9, which mypy 2 no longer targets), the last before
# NumPy's stubs declare the buffer protocol, and this one.
PYTHON_VERSIONS = sorted({"3.10", "3.11", f"{sys.version_info[0]}.{sys.version_info[1]}"},
                         key=lambda version: tuple(map(int, version.split("."))))


@pytest.mark.parametrize("python_version", PYTHON_VERSIONS)
def test_typed_usage_with_lists_and_numpy_and_the_examples_pass_strict_mypy(tmp_path: Path,
                                                                           python_version: str) -> None:
    examples = sorted(str(path) for path in EXAMPLES.glob("*.py"))
    assert examples, f"no examples found in {EXAMPLES}"
    targets = [str(TESTS / "typed_usage.py"), str(TESTS / "typed_usage_numpy.py"), *examples]
    result = run_mypy(["--python-version", python_version, *targets], tmp_path)
    assert result.returncode == 0, result.stdout + result.stderr


# Each line is a call the stub must refuse, with the error code mypy gives it.
WRONG_USES = [
    ('model.add_variables("3")', "arg-type"),
    ('model.add_variable(lb="0")', "arg-type"),
    ('model.add_variable(vtype=1)', "arg-type"),
    ('model.add_variables(2, names=[1, 2])', "list-item"),
    ('model.add_constraint([0], [1.0], 0.0, "<")', "call-arg"),
    ('model.add_constraint([0.5], [1.0], 0.0, "<", 1.0)', "list-item"),
    ('model.add_constraints([0], [[1.0]], [0.0], ["<"], [1.0])', "list-item"),
    # Text where a list is due, and a dict, are no sequences the module takes.
    ('model.add_constraint("01", [1.0], 0.0, "<", 1.0)', "arg-type"),
    ('model.add_variables(2, names="ab")', "arg-type"),
    ('model.add_constraint([0], {0: 1.0}, 0.0, "<", 1.0)', "arg-type"),
    ('model.set_objective({0: 1}, [1.0], 0.0, 1)', "arg-type"),
    # A sense is text (the call checks which); the objective's is a whole number.
    ('model.add_constraint([0], [1.0], 0.0, 1, 1.0)', "arg-type"),
    ('model.add_constraints([[0]], [[1.0]], [0.0], [b"<"], [1.0])', "list-item"),
    ('model.set_objective([0], [1.0], 0.0, 1.0)', "arg-type"),
    # out= is an array the call fills: a list or a tuple has no buffer.
    ('model.get_var_attr("X", out=[0.0])', "call-overload"),
    ('model.get_var_value(1.5)', "arg-type"),
    ('model.set_optimizer_attr("Threads", None)', "arg-type"),
    ('model.set_optimizer_attr(1, 2)', "arg-type"),
    ('model.optimize(True)', "call-arg"),
    ('model.solve()', "attr-defined"),
    ('velarix_gurobi.Model(name=3)', "arg-type"),
    ('velarix_gurobi.Model(dll_path=b"/lib/libgurobi.so")', "arg-type"),
    ('value: float = model.get_var_value(0)', "assignment"),
    ('status: str = model.optimize()', "assignment"),
    ('ids: list[str] = model.add_variables(1)', "assignment"),
    # The matrix path: ranges back, a matrix is no plain list.
    ('model.add_matrix_constraints([[1.0]], "<", 1.0)', "arg-type"),
    ('block: list[int] = model.add_matrix_variables(2)', "assignment"),
    ('model.set_matrix_objective(maximize=1.5)', "arg-type"),
    # The fatal exception is no attribute of the module at run time either.
    ('velarix_gurobi.InternalFailure', "attr-defined"),
]


def test_strict_mypy_refuses_wrong_uses(tmp_path: Path) -> None:
    header = "import velarix_gurobi\nmodel = velarix_gurobi.Model()\n"
    first_line = header.count("\n") + 1
    source = tmp_path / "wrong_uses.py"
    source.write_text(header + "".join(f"{code}\n" for code, _ in WRONG_USES))

    result = run_mypy([source.name], tmp_path)

    found: dict[int, set[str]] = {}
    for line in result.stdout.splitlines():
        match = re.match(r"wrong_uses\.py:(\d+): error: .*\[([a-z-]+)\]$", line)
        if match:
            found.setdefault(int(match.group(1)), set()).add(match.group(2))
    # An unresolved import would turn every call into Any and pass silently.
    assert "import-not-found" not in result.stdout and "import-untyped" not in result.stdout, result.stdout
    expected = {first_line + k: {code} for k, (_, code) in enumerate(WRONG_USES)}
    missing = {
        WRONG_USES[line - first_line][0]: codes
        for line, codes in expected.items() if not codes <= found.get(line, set())
    }
    assert not missing, textwrap.indent(result.stdout, "  ")
    assert set(found) <= set(expected), result.stdout
