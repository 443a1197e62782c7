"""write, Model.read, compute_iis, terminate, close and with, on the fake
solver: the calls they make, their errors, and what an error leaves behind."""

from __future__ import annotations

import os
import threading
from pathlib import Path

import pytest

import velarix_gurobi
from fake_solver import FakeSolver
from solver_contract import ERROR


def files_in(folder: Path) -> list[str]:
    return sorted(path.name for path in folder.iterdir())


def test_write_hands_the_solver_a_name_with_the_same_ending_and_moves_it_into_place(model2, fake, tmp_path):
    target = tmp_path / "model.lp.gz"
    assert model2.write(target) is None
    [call] = fake.calls("GRBwrite")
    written = Path(call["filename"])
    assert written.parent == tmp_path and written.name.endswith("-model.lp.gz") and written != target
    assert target.read_text() == "fake model 2 0\n"
    assert files_in(tmp_path) == ["model.lp.gz"]


def test_write_replaces_a_file_keeping_its_permissions_and_a_link_stays_a_link(model2, tmp_path):
    target = tmp_path / "model.mps"
    target.write_text("old")
    target.chmod(0o640)
    link = tmp_path / "link.mps"
    link.symlink_to(target)
    model2.write(str(link))
    assert link.is_symlink() and target.read_text() == "fake model 2 0\n"
    assert target.stat().st_mode & 0o777 == 0o640


@pytest.mark.parametrize("name, error", [
    ("missing/model.lp", FileNotFoundError),
    ("plain.txt/model.lp", NotADirectoryError),
    ("folder.lp", IsADirectoryError),
    ("folder.lp/", IsADirectoryError),
])
def test_an_unwritable_path_is_an_os_error_that_names_it(model2, fake, tmp_path, name, error):
    (tmp_path / "plain.txt").write_text("")
    (tmp_path / "folder.lp").mkdir()
    path = f"{tmp_path}/{name}"
    with pytest.raises(error) as caught:
        model2.write(path)
    assert caught.value.filename == path
    assert files_in(tmp_path) == ["folder.lp", "plain.txt"] and not any((tmp_path / "folder.lp").iterdir())


def test_a_failed_write_leaves_no_file_and_an_existing_one_unchanged(model2, fake, tmp_path):
    (tmp_path / "kept.lp").write_text("before")
    fake.set_result("GRBwrite", ERROR.FILE_WRITE)
    for name in ("new.lp", "kept.lp"):
        with pytest.raises(RuntimeError) as caught:
            model2.write(tmp_path / name)
        assert str(caught.value) == (
            f"cannot write \"{tmp_path / name}\": solver error 10013: GRBwrite failed with code 10013")
    assert files_in(tmp_path) == ["kept.lp"] and (tmp_path / "kept.lp").read_text() == "before"


# A library with no words of its own (no GRBgeterrormsg): the message gives the
# contract's meaning of the code, or the bare code for one it does not know.
@pytest.mark.parametrize("code, shown", [
    (ERROR.FILE_WRITE, "solver error 10013: a file that cannot be written"),
    (ERROR.DATA_NOT_AVAILABLE, "solver error 10005: data not available"),
    (12345, "solver error 12345"),
])
def test_a_library_without_words_gets_the_meaning_of_the_code(fake_dir, tmp_path, code, shown):
    path = str(fake_dir / "libfakegurobi_without_GRBgeterrormsg.so")
    solver = FakeSolver(path)
    solver.reset()
    model = velarix_gurobi.Model(dll_path=path)
    solver.set_result("GRBwrite", code)
    with pytest.raises(RuntimeError) as caught:
        model.write(tmp_path / "m.lp")
    assert str(caught.value) == f"cannot write \"{tmp_path / 'm.lp'}\": {shown}"


@pytest.mark.parametrize("path, error", [(3, TypeError), ("a\0b.lp", ValueError)])
def test_write_refuses_what_is_not_a_path(model2, fake, path, error):
    with pytest.raises(error, match="argument 'path'|embedded null"):
        model2.write(path)
    assert fake.calls("GRBwrite") == []


def test_read_numbers_what_the_file_holds_and_goes_on_from_there(model2, fake, fake_path, tmp_path):
    model2.add_constraint([0, 1], [1.0, 1.0], 0.0, "<", 1.0)
    model2.write(tmp_path / "m.lp")
    fake.set_int_attr("NumVars", 2)
    fake.set_int_attr("NumConstrs", 1)
    fake.clear_log()
    read = velarix_gurobi.Model.read(tmp_path / "m.lp", name="again", dll_path=fake_path)
    assert isinstance(read, velarix_gurobi.Model)
    [load] = fake.calls("GRBreadmodel")
    assert load["filename"] == str(tmp_path / "m.lp") and load["result"] == 0
    assert [(c["attrname"], c["newvalue"]) for c in fake.calls("GRBsetstrattr")] == [("ModelName", "again")]
    assert read.add_variables(1) == [2]
    assert read.add_constraint([2], [1.0], 0.0, ">", 0.0) == 1
    del read
    assert fake.live_models() == 1  # the fixture's model alone


def test_read_finds_the_library_as_construction_does(fake, fake_path, tmp_path, monkeypatch, capfd):
    (tmp_path / "m.lp").write_text("fake model 0 0\n")
    monkeypatch.setenv("VELARIX_GUROBI_LIBRARY", fake_path)
    fake.set_int_attr("NumVars", 0)
    fake.set_int_attr("NumConstrs", 0)
    capfd.readouterr()
    velarix_gurobi.Model.read(str(tmp_path / "m.lp"))
    assert capfd.readouterr().out.startswith("No DLL path provided")


def test_read_errors_name_the_path_and_leave_nothing_behind(fake, fake_path, tmp_path):
    with pytest.raises(FileNotFoundError) as caught:
        velarix_gurobi.Model.read(tmp_path / "missing.lp", dll_path=fake_path)
    assert caught.value.filename == str(tmp_path / "missing.lp")
    (tmp_path / "bad.lp").write_text("garbage\n")
    with pytest.raises(RuntimeError, match=r'cannot read ".*bad\.lp": solver error 10012'):
        velarix_gurobi.Model.read(tmp_path / "bad.lp", dll_path=fake_path)
    assert fake.live_models() == fake.live_envs() == 0


@pytest.mark.parametrize("missing, call", [
    ("GRBgetattrinfo", lambda m, folder, library: m.get_attr("Status")),
    ("GRBgetdblattrlist", lambda m, folder, library: m.get_var_attr("X", [0])),
    ("GRBgetstrattrarray", lambda m, folder, library: m.get_var_attr("VarName")),
    ("GRBcomputeIIS", lambda m, folder, library: m.compute_iis()),
    ("GRBwrite", lambda m, folder, library: m.write(folder / "m.lp")),
    ("GRBreadmodel", lambda m, folder, library: velarix_gurobi.Model.read(folder / "m.lp", dll_path=library)),
    ("GRBterminate", lambda m, folder, library: m.terminate()),
])
def test_a_library_without_an_optional_entry_point_loads_and_the_method_names_it(fake_dir, tmp_path, missing, call):
    library = str(fake_dir / f"libfakegurobi_without_{missing}.so")
    FakeSolver(library).reset()
    (tmp_path / "m.lp").write_text("fake model 0 0\n")
    model = velarix_gurobi.Model(dll_path=library)
    model.add_variables(2)
    with pytest.raises(NotImplementedError) as caught:
        call(model, tmp_path, library)
    assert f"has no entry point {missing}," in str(caught.value)
    assert files_in(tmp_path) == ["m.lp"]
    assert model.add_variables(1) == [2]  # still usable


def test_compute_iis_reports_the_solver_refusal_in_its_words(model2, fake):
    assert model2.compute_iis() is None
    fake.set_result("GRBcomputeIIS", ERROR.IIS_FEASIBLE)
    with pytest.raises(RuntimeError) as caught:
        model2.compute_iis()
    assert str(caught.value) == "cannot compute an IIS: solver error 10015: GRBcomputeIIS failed with code 10015"


def test_close_frees_the_model_at_once_and_every_later_call_but_close_refuses(model2, fake):
    model2.close()
    assert fake.fns() == ["GRBfreemodel"] and fake.live_models() == 0
    calls = [lambda: model2.add_variable(), lambda: model2.optimize(), lambda: model2.get_var_value(0),
             lambda: model2.get_attr("Status"), lambda: model2.get_var_attr("X"), lambda: model2.write("x.lp"),
             lambda: model2.terminate(), lambda: model2.__enter__()]
    for call in calls:
        with pytest.raises(RuntimeError, match="^this Model is closed: close\\(\\) has freed its solver model$"):
            call()
    model2.close()
    del model2
    assert fake.fns() == ["GRBfreemodel"]


def test_close_releases_the_library(tmp_path, fake_path, run_python):
    private = tmp_path / "libprivatefake.so"
    private.write_bytes(Path(fake_path).read_bytes())
    code = (
        "import sys, _ctypes, velarix_gurobi\n"
        "from velarix_helpers import mapped\n"
        "m = velarix_gurobi.Model(dll_path=sys.argv[1])\n"
        "held = mapped(sys.argv[1])\n"
        "m.close()\n"
        "print(held, mapped(sys.argv[1]))\n"
    )
    result = run_python(code, str(private))
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == ["True", "False"]


def test_with_closes_at_the_end_even_on_an_exception(fake, fake_path):
    with velarix_gurobi.Model(dll_path=fake_path) as model:
        assert isinstance(model, velarix_gurobi.Model)
        assert model.add_variables(1) == [0]
    assert fake.live_models() == 0
    with pytest.raises(KeyError):
        with velarix_gurobi.Model(dll_path=fake_path):
            raise KeyError("goes on")
    assert fake.live_models() == 0


def test_close_waits_for_no_one_and_refuses_while_the_model_is_in_use(model2, fake):
    class Closer:
        def __index__(self):
            with pytest.raises(RuntimeError, match="^Already borrowed$"):
                model2.close()
            # terminate is the one method that works while another holds the model.
            assert model2.terminate() is None
            return 1

    assert model2.add_variables(Closer()) == [2]
    assert fake.terminations() == 1 and fake.fns() == ["GRBaddvars"]


def test_terminate_stops_a_solve_running_in_another_thread(engine_path):
    from velarix_helpers import hard_knapsack

    model, _ = hard_knapsack(engine_path, time_limit=120.0)
    statuses = []
    worker = threading.Thread(target=lambda: statuses.append(model.optimize()))
    worker.start()
    try:
        worker.join(1.0)
        assert worker.is_alive(), "the solve ended before it could be stopped"
        model.terminate()
        worker.join(30.0)
        assert not worker.is_alive(), "terminate did not stop the solve"
    finally:
        model.terminate()
        worker.join()
    assert statuses == [0]
    assert model.get_attr("Status") == 11  # interrupted
