"""Packaging: from a clean copy of the source tree, `python -m build` makes the sdist
and then the wheel from that sdist; the wheel is one abi3 module that abi3audit
passes, and it installs and works in a fresh venv.

Slow (a full build in an isolated environment): deselect with -m "not packaging".
"""

from __future__ import annotations

import email.parser
import json
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import zipfile
from dataclasses import dataclass
from pathlib import Path

import pytest

pytestmark = pytest.mark.packaging

TESTS = Path(__file__).resolve().parent
ROOT = TESTS.parents[2]
SOURCE_STUB = TESTS.parent / "velarix_gurobi.pyi"


def source_files() -> list[str]:
    """The files a clean checkout of the working tree holds: tracked ones as they
    are now, and new ones not ignored."""
    listed = subprocess.run(
        ["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        cwd=ROOT, capture_output=True, check=True,
    ).stdout.decode()
    return sorted(name for name in set(listed.split("\0")) if name and (ROOT / name).is_file())


@dataclass
class Built:
    source: Path
    files: list[str]
    sdist: Path
    wheel: Path


@pytest.fixture(scope="module")
def built(tmp_path_factory: pytest.TempPathFactory) -> Built:
    if shutil.which("git") is None or not (ROOT / ".git").exists():
        pytest.skip("not a git checkout: there is no list of source files to copy")
    work = tmp_path_factory.mktemp("packaging")
    source = work / "source"
    files = source_files()
    for name in files:
        target = source / name
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(ROOT / name, target)
    dist = work / "dist"
    # Without --sdist/--wheel, build makes the sdist and then the wheel from it.
    result = subprocess.run(
        [sys.executable, "-m", "build", "--outdir", str(dist), str(source)],
        capture_output=True, text=True, timeout=1800,
    )
    assert result.returncode == 0, result.stdout[-5000:] + result.stderr[-5000:]
    assert "Building wheel from sdist" in result.stdout + result.stderr, result.stderr[-3000:]
    (sdist,) = dist.glob("*.tar.gz")
    (wheel,) = dist.glob("*.whl")
    return Built(source, files, sdist, wheel)


def test_the_wheel_is_one_abi3_module_for_cpython_3_9_and_later(built: Built) -> None:
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    assert built.wheel.name == f"velarix_gurobi-0.1.0-cp39-abi3-{platform}.whl"
    with zipfile.ZipFile(built.wheel) as archive:
        names = set(archive.namelist())
        stubs = [archive.read(name).decode() for name in ("velarix_gurobi.pyi", "velarix_gurobi-stubs/__init__.pyi")]
        metadata = email.parser.Parser().parsestr(archive.read("velarix_gurobi-0.1.0.dist-info/METADATA").decode())
    payload = {name for name in names if ".dist-info/" not in name}
    engine = {"velarix_gurobi_highs/__init__.py", "velarix_gurobi_highs/py.typed", "velarix_gurobi_highs/libvelarix_highs.so"}
    assert payload == {"velarix_gurobi.abi3.so", "velarix_gurobi.pyi", "velarix_gurobi-stubs/__init__.pyi"} | engine
    assert stubs == [SOURCE_STUB.read_text()] * 2
    assert "velarix_gurobi-0.1.0.dist-info/licenses/LICENSE" in names

    assert metadata["Name"] == "velarix-gurobi"
    assert metadata["Requires-Python"] == ">=3.9"
    assert metadata["License-Expression"] == "MIT"
    assert metadata.get_all("Provides-Extra") == ["solver", "highs"]
    assert metadata.get_all("Requires-Dist") == ['gurobipy; extra == "solver"', 'highsbox; extra == "highs"']


def test_abi3audit_passes_the_wheel(built: Built) -> None:
    result = subprocess.run(
        [sys.executable, "-m", "abi3audit", "--strict", "--report", str(built.wheel)],
        capture_output=True, text=True, timeout=300,
    )
    assert result.returncode == 0, result.stdout + result.stderr
    (audits,) = [spec["wheel"] for spec in json.loads(result.stdout)["specs"].values()]
    # The HiGHS engine is a plain C library beside the module: audited, it uses no Python symbol.
    assert sorted(audit["name"] for audit in audits) == ["libvelarix_highs.so", "velarix_gurobi.abi3.so"]
    (audit,) = [audit["result"] for audit in audits if audit["name"] == "velarix_gurobi.abi3.so"]
    assert audit["is_abi3"] and audit["is_abi3_baseline_compatible"], audit
    assert audit["baseline"] == "3.9" and audit["non_abi3_symbols"] == [], audit


def test_the_sdist_is_the_source_tree_without_ci(built: Built) -> None:
    # Tests, the fake solver and examples stay in: a packager can build and
    # test from the sdist alone. Build output never gets in.
    with tarfile.open(built.sdist) as archive:
        members = {member.name.split("/", 1)[1] for member in archive.getmembers() if member.isfile()}
    expected = {name for name in built.files if not name.startswith(".ci/")}
    assert members - {"PKG-INFO"} == expected
    for needed in ("CMakeLists.txt", "pyproject.toml", "LICENSE", "python/velarix-gurobi/velarix_gurobi.pyi",
                   "orbel-solver-gurobi/src/wrapper/solver_c_api.h", "fake-solver/fake_solver.cpp"):
        assert needed in members


def test_the_wheel_installs_and_solves_in_a_fresh_venv(built: Built, fake_path: str, tmp_path: Path) -> None:
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", str(venv)], check=True, timeout=300)
    python = venv / "bin" / "python"
    subprocess.run(
        [str(python), "-m", "pip", "install", "--quiet", "--no-deps", "--no-index", "--disable-pip-version-check",
         str(built.wheel)],
        check=True, timeout=300,
    )
    # Run from a scratch folder so that nothing of the source tree is importable.
    check = f"""
import importlib.util, os, sys
sys.path.append({str(TESTS)!r})
from fake_solver import FakeSolver
import velarix_gurobi
site = os.path.dirname(velarix_gurobi.__file__)
assert site.startswith({str(venv)!r}), velarix_gurobi.__file__
assert os.path.basename(velarix_gurobi.__file__) == "velarix_gurobi.abi3.so"
assert velarix_gurobi.__all__ == ["Model"]
for stub in ("velarix_gurobi.pyi", "velarix_gurobi-stubs/__init__.pyi"):
    assert os.path.isfile(os.path.join(site, stub)), stub
fake = FakeSolver({fake_path!r})
fake.reset()
fake.set_int_attr("Status", 2)
fake.set_dbl_attr("ObjVal", 7.0)
model = velarix_gurobi.Model(dll_path={fake_path!r})
x, y = model.add_variables(2)
assert model.add_constraint([x, y], [1.0, 1.0], 0.0, "<", 4.0) == 0
model.set_objective([x, y], [1.0, 2.0], 0.0, 1)
assert model.optimize() == 1
assert model.get_objective_value() == 7.0
print("ok")
"""
    result = subprocess.run([str(python), "-c", check], cwd=tmp_path, capture_output=True, text=True, timeout=300)
    assert result.returncode == 0 and result.stdout.strip() == "ok", result.stdout + result.stderr

    # With highsbox beside it (what the extra "highs" brings), the engine in the wheel solves.
    subprocess.run([str(python), "-m", "pip", "install", "--quiet", "--disable-pip-version-check", "highsbox"],
                   check=True, timeout=600)
    solve = f"""
import velarix_gurobi, velarix_gurobi_highs
path = velarix_gurobi_highs.library_path()
assert path.startswith({str(venv)!r}), path
model = velarix_gurobi.Model(dll_path=path)
model.set_optimizer_attr("Silent", True)
x, y = model.add_variables(2, vtypes=["C", "I"], ubs=[4.0, 10.0])
model.add_constraint([x, y], [3.0, 2.0], 0.0, "<", 17.0)
model.set_objective([x, y], [1.0, 2.0], 0.0, 1)
assert model.optimize() == 1
print(model.get_objective_value())
"""
    result = subprocess.run([str(python), "-c", solve], cwd=tmp_path, capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stdout + result.stderr
    # y = 8 (whole), then x = 1/3: 16 + 1/3.
    assert float(result.stdout) == pytest.approx(16 + 1 / 3)
