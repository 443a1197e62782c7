"""Model() without dll_path on a machine with no license: the search falls back
to the HiGHS engine, says so in one line on standard error (unless
VELARIX_GUROBI_QUIET is set), asks a library that refused once no more in this
process, and every failure it cannot mend ends in a message that says what to do."""

from __future__ import annotations

import os
import shutil
import sys
from pathlib import Path

import pytest

import velarix_gurobi
from solver_contract import ERROR
from velarix_gurobi import Model
from velarix_helpers import FIXED_INSTALL_PATHS, PREFIX, SEARCH_NOTICE

LICENSE_HINT = ("\nhint: this library's license does not let this program start an environment (the license in the "
                "pip gurobipy wheel serves gurobipy alone); to solve without a Gurobi license, use the HiGHS engine")
ENGINE_HINT = "\nhint: the HiGHS engine could not load HiGHS; reinstall velarix-gurobi"


@pytest.fixture
def bare_search(tmp_path, monkeypatch):
    """A search that finds nothing: no GUROBI_HOME, no gurobipy on the import path, no fixed install."""
    if any(os.path.exists(path) for path in FIXED_INSTALL_PATHS):
        pytest.skip("a fixed-path solver install exists on this machine")
    monkeypatch.delenv("GUROBI_HOME", raising=False)
    monkeypatch.delenv("VELARIX_GUROBI_NO_FALLBACK", raising=False)
    monkeypatch.setattr(sys, "path", [str(tmp_path / "empty-import-root")])
    return tmp_path


def gurobi_home(root: Path, monkeypatch, library: str | None) -> None:
    """GUROBI_HOME at `root`, its lib/ holding `library` as libgurobi120.so (or nothing)."""
    (root / "lib").mkdir(parents=True)
    if library is not None:
        (root / "lib" / "libgurobi120.so").symlink_to(library)
    monkeypatch.setenv("GUROBI_HOME", str(root))


def solves_on_the_engine(model: Model) -> bool:
    """Only a real solver answers: the fake reports no values."""
    model.set_optimizer_attr("Silent", True)
    x = model.add_variable(ub=4.0)
    model.set_objective([x], [2.0], 1.0, 1)
    return model.optimize() == 1 and model.get_objective_value() == 9.0


@pytest.mark.parametrize(
    "case, chosen",
    [
        ("nothing anywhere", "Using the HiGHS engine: no Gurobi library was found."),
        ("GUROBI_HOME without a library", "Using the HiGHS engine: no Gurobi library was found under GUROBI_HOME."),
        ("GRBloadenv 10009", "Using the HiGHS engine: the Gurobi library found under GUROBI_HOME has no license "
                             "for this program (error code 10009)."),
        ("GRBstartenv 10009", "Using the HiGHS engine: the Gurobi library found under GUROBI_HOME has no license "
                              "for this program (error code 10009)."),
        ("gurobipy's library 10009", "Using the HiGHS engine: the Gurobi library found in the gurobipy package has "
                                     "no license for this program (error code 10009)."),
        ("Gurobi starts", None),
    ],
)
def test_the_search_prefers_a_gurobi_that_starts_and_else_falls_back(bare_search, monkeypatch, fake, fake_path,
                                                                      capfd, case, chosen):
    if case.startswith("GUROBI_HOME") or case.startswith("GRB") or case == "Gurobi starts":
        gurobi_home(bare_search / "home", monkeypatch, None if case.startswith("GUROBI_HOME") else fake_path)
    if case.startswith("gurobipy"):
        libs = bare_search / "site" / "gurobipy" / ".libs"
        libs.mkdir(parents=True)
        (libs.parent / "__init__.py").touch()
        (libs / "libgurobi999.so").symlink_to(fake_path)
        monkeypatch.setattr(sys, "path", [str(libs.parents[1])])
    if "10009" in case:
        fake.set_result("GRBstartenv" if case.startswith("GRBstartenv") else "GRBloadenv", ERROR.NO_LICENSE)

    model = Model()
    # The specified notice alone on standard output; our line only where the engine stands in.
    assert capfd.readouterr() == (SEARCH_NOTICE, "" if chosen is None else chosen + "\n")
    if case == "Gurobi starts":
        assert fake.live_models() == 1
        return
    assert solves_on_the_engine(model)
    # A refusing library's environment is freed, with its message read first.
    assert fake.live_envs() == 0 and fake.live_models() == 0
    if "10009" in case:
        assert fake.fns()[-1] == "GRBfreeenv"


@pytest.mark.parametrize(("quiet", "speaks"), [(None, True), ("", True), ("0", True), ("1", False), ("yes", False)])
def test_the_fallback_line_is_silenced_by_velarix_gurobi_quiet(bare_search, monkeypatch, capfd, quiet, speaks):
    if quiet is None:
        monkeypatch.delenv("VELARIX_GUROBI_QUIET", raising=False)
    else:
        monkeypatch.setenv("VELARIX_GUROBI_QUIET", quiet)
    model = Model()
    # The specified notice is never silenced: it is part of what Model() does.
    assert capfd.readouterr() == (SEARCH_NOTICE, "Using the HiGHS engine: no Gurobi library was found.\n" * speaks)
    assert solves_on_the_engine(model)


def test_a_library_that_refused_is_not_asked_again_until_it_or_gurobi_home_changes(
        bare_search, monkeypatch, fake, fake_path, capfd):
    fallback = ("Using the HiGHS engine: the Gurobi library found under GUROBI_HOME has no license for this "
                "program (error code 10009).\n")
    fake.set_result("GRBloadenv", ERROR.NO_LICENSE)
    gurobi_home(bare_search / "first", monkeypatch, fake_path)
    models = [Model() for _ in range(3)]
    # The search runs each time (the notice); the library is loaded and asked once.
    assert capfd.readouterr() == (SEARCH_NOTICE * 3, fallback * 3)
    assert fake.fns().count("GRBloadenv") == 1
    assert all(solves_on_the_engine(model) for model in models)

    # Another GUROBI_HOME is another library to the search, even holding the same file.
    gurobi_home(bare_search / "second", monkeypatch, fake_path)
    Model()
    assert fake.fns().count("GRBloadenv") == 2

    # The library file changed in place (a new install, a license added to it) is asked again, and now starts:
    # nothing of the old refusal is left.
    fake.set_result("GRBloadenv", 0)
    status = os.stat(fake_path)
    os.utime(fake_path, ns=(status.st_atime_ns, status.st_mtime_ns + 1_000_000_000))
    capfd.readouterr()
    model = Model()
    assert capfd.readouterr() == (SEARCH_NOTICE, "")
    assert fake.fns().count("GRBloadenv") == 3 and fake.live_models() == 1
    del model


def test_a_refusal_is_remembered_for_its_license_setting_only(bare_search, monkeypatch, fake, fake_path):
    fake.set_result("GRBloadenv", ERROR.NO_LICENSE)
    gurobi_home(bare_search / "home", monkeypatch, fake_path)
    monkeypatch.delenv("GRB_LICENSE_FILE", raising=False)
    Model()
    Model()
    assert fake.fns().count("GRBloadenv") == 1
    # A license named since the refusal may serve: the library is asked again.
    monkeypatch.setenv("GRB_LICENSE_FILE", str(bare_search / "gurobi.lic"))
    Model()
    assert fake.fns().count("GRBloadenv") == 2


def test_a_program_piping_its_output_gets_the_notice_alone_on_standard_output(tmp_path, run_python):
    """What `python -c 'import velarix_gurobi as v; v.Model()' | od -c` shows where the engine was chosen."""
    (tmp_path / "home" / "lib").mkdir(parents=True)
    env = {**os.environ, "GUROBI_HOME": str(tmp_path / "home")}
    for name in ("VELARIX_GUROBI_LIBRARY", "VELARIX_GUROBI_NO_FALLBACK", "VELARIX_GUROBI_QUIET"):
        env.pop(name, None)
    code = "import velarix_gurobi as v; v.Model()"
    result = run_python(code, env=env)
    assert (result.returncode, result.stdout) == (0, SEARCH_NOTICE)
    assert result.stderr == "Using the HiGHS engine: no Gurobi library was found under GUROBI_HOME.\n"
    quiet = run_python(code, env={**env, "VELARIX_GUROBI_QUIET": "1"})
    assert (quiet.returncode, quiet.stdout, quiet.stderr) == (0, SEARCH_NOTICE, "")


@pytest.mark.parametrize(
    "case, message",
    [
        ("fallback turned off", "Failed to load Gurobi library: Failed to load Gurobi library from any source"
                                "\nhint: no Gurobi library was found; to solve without a Gurobi license, use the "
                                "HiGHS engine"),
        ("pinned by VELARIX_GUROBI_LIBRARY", f'{PREFIX}"Failed to load Gurobi environment: error code 10009"'
                                             "\nthe library says: fake: GRBloadenv returned 10009" + LICENSE_HINT),
        ("pinned by dll_path", f'{PREFIX}"Failed to start Gurobi environment: error code 10009"'
                               "\nthe library says: fake: GRBstartenv returned 10009" + LICENSE_HINT),
        ("a failure that is not the license's", f'{PREFIX}"Failed to load Gurobi environment: error code 10001"'
                                                "\nthe library says: fake: GRBloadenv returned 10001"),
        ("a library that does not load", f'{PREFIX}DlSym {{ source: "'),
    ],
)
def test_no_fallback_where_a_library_is_pinned_or_broken(bare_search, monkeypatch, fake, fake_dir, fake_path,
                                                         internal_failure, capfd, case, message):
    arguments = {}
    if case == "fallback turned off":
        monkeypatch.setenv("VELARIX_GUROBI_NO_FALLBACK", "1")
    elif case == "pinned by VELARIX_GUROBI_LIBRARY":
        monkeypatch.setenv("VELARIX_GUROBI_LIBRARY", fake_path)
        fake.set_result("GRBloadenv", ERROR.NO_LICENSE)
    elif case == "pinned by dll_path":
        arguments["dll_path"] = fake_path
        fake.set_result("GRBstartenv", ERROR.NO_LICENSE)
    elif case == "a failure that is not the license's":
        gurobi_home(bare_search / "home", monkeypatch, fake_path)
        fake.set_result("GRBloadenv", ERROR.OUT_OF_MEMORY)
    else:
        gurobi_home(bare_search / "home", monkeypatch, str(fake_dir / "libfakegurobi_without_GRBaddvar.so"))

    failure = internal_failure(Model, **arguments)
    assert failure.startswith(message), failure
    assert "Using" not in "".join(capfd.readouterr())  # nothing was chosen
    assert fake.live_envs() == 0


def test_a_missing_engine_is_named_in_the_failure(tmp_path, run_python):
    # The module alone, away from the package folder that holds the engine.
    alone = tmp_path / "alone"
    alone.mkdir()
    shutil.copy(velarix_gurobi.__file__, alone)
    (tmp_path / "home" / "lib").mkdir(parents=True)
    code = "import velarix_gurobi\ntry:\n    velarix_gurobi.Model()\nexcept BaseException as e:\n    print(e)\n"
    env = {**os.environ, "PYTHONPATH": str(alone), "GUROBI_HOME": str(tmp_path / "home")}
    env.pop("VELARIX_GUROBI_LIBRARY", None)
    result = run_python(code, env=env)
    assert result.stdout.splitlines()[1:] == [
        f'{PREFIX}"Gurobi library not found at expected path: {tmp_path / "home"}"',
        "hint: no Gurobi library was found under GUROBI_HOME, and the HiGHS engine that Model() falls back to is "
        "not installed beside this module; reinstall velarix-gurobi, which installs it",
    ], result.stdout + result.stderr


@pytest.mark.parametrize("by", ["dll_path", "fallback"])
def test_an_engine_without_highs_says_what_to_install(tmp_path, run_python, engine_path, by):
    # A fresh process: once loaded, HiGHS stays loaded in this one.
    (tmp_path / "home" / "lib").mkdir(parents=True)
    code = ("import sys, velarix_gurobi\ntry:\n    velarix_gurobi.Model(dll_path=sys.argv[1] or None)\n"
            "except BaseException as e:\n    print(e)\n")
    env = {**os.environ, "VELARIX_HIGHS_LIBRARY": str(tmp_path / "no-libhighs.so"),
           "GUROBI_HOME": str(tmp_path / "home")}
    env.pop("VELARIX_GUROBI_LIBRARY", None)
    result = run_python(code, engine_path if by == "dll_path" else "", env=env)
    lines = result.stdout.splitlines()
    if by == "fallback":
        assert lines.pop(0) == SEARCH_NOTICE.rstrip("\n")
        assert lines.pop() == "(the HiGHS engine was tried because no Gurobi library was found under GUROBI_HOME)"
    message = "\n".join(lines)
    assert message.startswith(f'{PREFIX}"Failed to load Gurobi environment: error code 10009"'), result.stdout
    assert ENGINE_HINT in message
    assert "VELARIX_HIGHS_LIBRARY" in message.rsplit("\n", 1)[-1]


@pytest.fixture
def refusing_real_library(real_path) -> str:
    """gurobipy's own library, where its license refuses this module (the pip wheel's does)."""
    try:
        Model(dll_path=real_path)
    except BaseException as error:  # the fatal construction failure derives from BaseException
        if type(error).__name__ != "InternalFailure" or "error code 10009" not in str(error):
            raise
        return str(error)
    pytest.skip("the real library starts an environment for this module: a license serves it")


def test_the_real_library_without_license_says_why_and_what_to_do(refusing_real_library):
    assert refusing_real_library.startswith(f'{PREFIX}"Failed to load Gurobi environment: error code 10009"\n'
                                            "the library says: ")
    assert LICENSE_HINT in refusing_real_library


def test_the_real_library_without_license_falls_back(refusing_real_library, bare_search, real_path, monkeypatch,
                                                     capfd):
    monkeypatch.setattr(sys, "path", [str(Path(real_path).parents[2])])  # the folder holding gurobipy
    model = Model()
    assert capfd.readouterr() == (SEARCH_NOTICE, (
        "Using the HiGHS engine: the Gurobi library found in the gurobipy package has no license for this program "
        "(error code 10009).\n"))
    assert solves_on_the_engine(model)
