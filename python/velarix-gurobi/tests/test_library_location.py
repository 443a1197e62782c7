"""Finding the solver library when no dll_path is given: GUROBI_HOME, fixed paths, a pip gurobipy."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

from velarix_helpers import FIXED_INSTALL_PATHS, PREFIX
from velarix_gurobi import Model

NOTICE = ("No DLL path provided, attempting to load Gurobi library from environment variables"
          " and common locations.\n")
NOWHERE = "Failed to load Gurobi library: Failed to load Gurobi library from any source"


def not_found(value: str) -> str:
    return f'{PREFIX}"Gurobi library not found at expected path: {value}"'


@pytest.fixture(autouse=True)
def no_fallback(monkeypatch):
    """The search itself, without the fallback to the engine (test_engine_fallback.py has that)."""
    monkeypatch.setenv("VELARIX_GUROBI_NO_FALLBACK", "1")


@pytest.fixture
def search_failure(internal_failure):
    """The failure of Model() without arguments, up to the hint that follows it."""
    return lambda: internal_failure(Model).split("\nhint: ", 1)[0]


@pytest.fixture
def pip_root(tmp_path, monkeypatch, fake_path):
    """An import-path root, first on sys.path, whose gurobipy/.libs holds the fake."""
    libs = tmp_path / "site" / "gurobipy" / ".libs"
    libs.mkdir(parents=True)
    (libs.parent / "__init__.py").touch()
    (libs / "libgurobi999.so").symlink_to(fake_path)
    (libs / "libgurobi_light999.so").touch()
    monkeypatch.setattr(sys, "path", [str(libs.parents[1]), *sys.path])
    return libs.parents[1]


@pytest.fixture
def home(tmp_path, monkeypatch, pip_root):
    """An empty GUROBI_HOME layout, set in the environment (a pip fallback waits behind it)."""
    root = tmp_path / "home"
    (root / "lib").mkdir(parents=True)
    monkeypatch.setenv("GUROBI_HOME", str(root))
    return root


@pytest.fixture
def no_fixed_install():
    if any(os.path.exists(path) for path in FIXED_INSTALL_PATHS):
        pytest.skip("a fixed-path solver install exists on this machine")


@pytest.mark.parametrize(
    "file_name, found",
    [
        ("libgurobi120.so", True),
        ("gurobi120.so", True),
        ("gurobi120so", True),
        ("gurobi_light120.so", False),
        ("libgurobi_light120.so", False),
        ("gurobi.so", False),
        ("Gurobi120.so", False),
        ("gurobi120.SO", False),
        ("libgurobi120.dll", False),
        ("libgurobi120.so.1", False),
    ],
)
def test_library_file_names_under_gurobi_home(home, fake, fake_path, search_failure, file_name, found):
    (home / "lib" / file_name).symlink_to(fake_path)
    if found:
        Model()
        assert fake.fns()[0] == "GRBloadenv"
    else:
        assert search_failure() == not_found(str(home))
        # GUROBI_HOME being set, the pip library behind it stays untouched.
        assert fake.calls() == []


def test_only_library_names_are_tried(home, fake, fake_path):
    # Were one of these empty files taken for the library, loading it would fail.
    for name in ("gurobi_light120.so", "gurobi.so", "Gurobi120.so", "gurobi120.SO", "libgurobi120.dll"):
        (home / "lib" / name).touch()
    (home / "lib" / "libgurobi120.so").symlink_to(fake_path)
    Model()
    assert fake.fns()[0] == "GRBloadenv"


def test_first_library_in_listing_order_wins(home, fake, fake_path, search_failure):
    lib = home / "lib"
    (lib / "libgurobi110.so").symlink_to(fake_path)
    (lib / "libgurobi120.so").touch()
    first = next(name for name in os.listdir(lib) if name in ("libgurobi110.so", "libgurobi120.so"))
    if first == "libgurobi110.so":
        Model()
        assert fake.fns()[0] == "GRBloadenv"
    else:
        failure = search_failure()
        assert failure.startswith(f'{PREFIX}DlOpen {{ source: "{lib}/libgurobi120.so')
        assert fake.calls() == []


@pytest.mark.parametrize("form", ["as is", "trailing slash", "empty, from the working directory"])
def test_gurobi_home_forms_lead_to_its_lib_folder(
    tmp_path, monkeypatch, pip_root, fake, fake_path, search_failure, capfd, form
):
    root = tmp_path / "home"
    (root / "lib").mkdir(parents=True)
    value, library_path = {
        "as is": (str(root), f"{root}/lib/libgurobi120.so"),
        "trailing slash": (f"{root}/", f"{root}/lib/libgurobi120.so"),
        # The relative lib/libgurobi120.so, taken in the working directory as every relative path is.
        "empty, from the working directory": ("", f"{root}/lib/libgurobi120.so"),
    }[form]
    monkeypatch.setenv("GUROBI_HOME", value)
    monkeypatch.chdir(root)

    assert search_failure() == not_found(value)
    library = root / "lib" / "libgurobi120.so"
    library.touch()
    # The path handed to the loader shows through its error.
    assert search_failure().startswith(f'{PREFIX}DlOpen {{ source: "{library_path}:')
    library.unlink()
    library.symlink_to(fake_path)
    model = Model()
    assert fake.fns() == ["GRBloadenv", "GRBstartenv", "GRBnewmodel", "GRBfreeenv"]
    del model
    # A Gurobi that starts is not announced: the notice is all.
    assert capfd.readouterr() == (NOTICE * 3, "")


def test_not_found_message_quotes_gurobi_home_as_given(tmp_path, monkeypatch, pip_root, search_failure):
    odd = tmp_path / 'odd "home" \\ dir'
    (odd / "lib").mkdir(parents=True)
    monkeypatch.setenv("GUROBI_HOME", str(odd))
    failure = search_failure()
    assert failure == f'{PREFIX}"Gurobi library not found at expected path: {tmp_path}/odd \\"home\\" \\\\ dir"'


def test_dll_path_ignores_gurobi_home_and_prints_nothing(tmp_path, monkeypatch, fake, fake_path, capfd):
    monkeypatch.setenv("GUROBI_HOME", str(tmp_path / "nowhere"))
    Model(dll_path=fake_path)
    assert fake.fns()[0] == "GRBloadenv"
    assert capfd.readouterr() == ("", "")


@pytest.mark.usefixtures("no_fixed_install")
@pytest.mark.parametrize("gurobi_home", [None, "\udcff"], ids=["unset", "not unicode"])
def test_pip_gurobipy_library_is_the_fallback(monkeypatch, pip_root, fake, capfd, gurobi_home):
    if gurobi_home is None:
        monkeypatch.delenv("GUROBI_HOME", raising=False)
    else:
        monkeypatch.setenv("GUROBI_HOME", gurobi_home)  # undecodable bytes in the environment
    imported_before = "gurobipy" in sys.modules
    model = Model()
    assert fake.fns() == ["GRBloadenv", "GRBstartenv", "GRBnewmodel", "GRBfreeenv"]
    del model
    assert capfd.readouterr() == (NOTICE, "")
    if not imported_before:
        assert "gurobipy" not in sys.modules


@pytest.mark.usefixtures("no_fixed_install")
@pytest.mark.parametrize("layout", ["nothing", "package without .libs", ".libs without a library"])
def test_nothing_found_anywhere(tmp_path, monkeypatch, search_failure, capfd, layout):
    package = tmp_path / "gurobipy"
    if layout != "nothing":
        package.mkdir()
    if layout == ".libs without a library":
        (package / ".libs").mkdir()
        (package / ".libs" / "libgurobi_light999.so").touch()
        (package / ".libs" / "gurobi.so").touch()
    monkeypatch.delenv("GUROBI_HOME", raising=False)
    monkeypatch.setattr(sys, "path", [str(tmp_path)])
    assert search_failure() == NOWHERE
    assert capfd.readouterr().out == NOTICE


def test_library_variable_comes_before_every_search(home, monkeypatch, tmp_path, fake, fake_path, search_failure,
                                                    capfd):
    # GUROBI_HOME holds a library too: the variable must win over it.
    (home / "lib" / "libgurobi120.so").touch()
    monkeypatch.setenv("VELARIX_GUROBI_LIBRARY", fake_path)
    model = Model()
    assert fake.fns() == ["GRBloadenv", "GRBstartenv", "GRBnewmodel", "GRBfreeenv"]
    del model
    assert capfd.readouterr() == (NOTICE, "")

    # A file that is not there is an error of its own, not a reason to search on.
    missing = tmp_path / "missing.so"
    monkeypatch.setenv("VELARIX_GUROBI_LIBRARY", str(missing))
    assert search_failure().startswith(f'{PREFIX}DlOpen {{ source: "{missing}:')

    # Empty counts as unset: the search goes on to GUROBI_HOME.
    monkeypatch.setenv("VELARIX_GUROBI_LIBRARY", "")
    assert search_failure().startswith(f'{PREFIX}DlOpen {{ source: "{home}/lib/libgurobi120.so:')


# Loading only what the user named --------------------------------------------------
# A planted library whose constructor writes a marker file: the marker says
# whether the loader ever opened it, whatever happens after.

PLANTED = r"""
#include <stdio.h>
#include <stdlib.h>
__attribute__((constructor)) static void planted(void) {
    const char* marker = getenv("PLANTED_MARKER");
    FILE* file = marker ? fopen(marker, "a") : NULL;
    if (file) { fputs("loaded\n", file); fclose(file); }
}
"""


@pytest.fixture(scope="module")
def planted_library(tmp_path_factory) -> Path:
    folder = tmp_path_factory.mktemp("planted")
    (folder / "planted.c").write_text(PLANTED)
    library = folder / "libgurobi120.so"
    subprocess.run(["cc", "-shared", "-fPIC", "-o", str(library), str(folder / "planted.c")], check=True)
    return library


PROBE = """
import sys, velarix_gurobi
try:
    velarix_gurobi.Model(**({"dll_path": sys.argv[1]} if len(sys.argv) > 1 else {}))
except BaseException as error:
    print(type(error).__name__, error)
"""


def probe(cwd: Path, marker: Path, *args: str, **environment: str) -> bool:
    """Whether Model() run in `cwd` with these arguments and variables opened the planted library."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("GUROBI_HOME", "VELARIX_GUROBI_LIBRARY", "VELARIX_HIGHS_LIBRARY", "LD_LIBRARY_PATH",
                        "PYTHONPATH", "VELARIX_GUROBI_NO_FALLBACK")}
    env.update(environment, PLANTED_MARKER=str(marker))
    subprocess.run([sys.executable, "-c", PROBE, *args], cwd=cwd, env=env, timeout=120, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return marker.exists()


def plant(folder: Path, library: Path, name: str = "libgurobi120.so") -> Path:
    folder.mkdir(parents=True, exist_ok=True)
    shutil.copy(library, folder / name)
    return folder / name


@pytest.mark.parametrize("package", ["folder", "package"])
def test_a_gurobipy_folder_where_the_program_runs_is_never_loaded(tmp_path, planted_library, package):
    # The folder Python runs a command in is first on its import path (as ""),
    # and PYTHONPATH=. puts it there by a relative name.
    libs = tmp_path / "gurobipy" / ".libs"
    plant(libs, planted_library)
    if package == "package":
        (libs.parent / "__init__.py").touch()
    assert not probe(tmp_path, tmp_path / "marker")
    assert not probe(tmp_path, tmp_path / "marker", PYTHONPATH=".")
    # The same folder installed under an absolute import-path entry is the gurobipy the search looks for.
    if package == "package":
        assert probe(tmp_path / "gurobipy", tmp_path / "marker", PYTHONPATH=str(tmp_path))


@pytest.mark.parametrize("variable", ["dll_path", "VELARIX_GUROBI_LIBRARY", "VELARIX_HIGHS_LIBRARY"])
def test_a_bare_or_relative_name_is_a_file_in_the_current_folder_never_a_search(tmp_path, planted_library, variable,
                                                                              engine_path):
    elsewhere = plant(tmp_path / "on-the-loader-path", planted_library, "libplanted.so")
    work = tmp_path / "work"
    work.mkdir()
    marker = tmp_path / "marker"

    def named(name: str) -> bool:
        if variable == "dll_path":
            return probe(work, marker, name, LD_LIBRARY_PATH=str(elsewhere.parent))
        # The engine loads the HiGHS that VELARIX_HIGHS_LIBRARY names.
        engine = [engine_path] if variable == "VELARIX_HIGHS_LIBRARY" else []
        return probe(work, marker, *engine, LD_LIBRARY_PATH=str(elsewhere.parent), **{variable: name})

    # On the loader's search path only: a bare name does not reach it.
    assert not named("libplanted.so")
    # In the current folder, by a bare or a relative name: that file, as named.
    plant(work / "sub", planted_library, "libplanted.so")
    assert not named("libplanted.so")
    assert named("sub/libplanted.so")
    marker.unlink()
    plant(work, planted_library, "libplanted.so")
    assert named("libplanted.so")
