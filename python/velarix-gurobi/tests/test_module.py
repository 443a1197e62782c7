"""The module object and the Model class as Python code sees them."""

from __future__ import annotations

import importlib.metadata
import inspect
import json
import os
import shutil
import weakref

import pytest

import velarix_gurobi
from velarix_gurobi import Model


def test_module_exports_model_alone():
    assert velarix_gurobi.__all__ == ["Model"]
    public = {name for name in vars(velarix_gurobi) if not (name.startswith("__") and name.endswith("__"))}
    assert public == {"Model"}
    assert velarix_gurobi.Model is Model


def test_version_is_the_installed_package_version():
    # One source: pyproject.toml's version, passed to the build.
    assert velarix_gurobi.__version__ == importlib.metadata.version("velarix-gurobi")


IMPORT_ONLY = r"""
import json, sys
import velarix_gurobi
with open("/proc/self/maps") as maps:
    mapped = sys.argv[1] in maps.read()
print(json.dumps({"mapped": mapped, "gurobipy": "gurobipy" in sys.modules}))
"""


def test_import_is_quiet_and_touches_no_solver(tmp_path, fake_path, run_python):
    # A library waiting under GUROBI_HOME would be loaded by any import-time
    # search; warnings are errors, so that an import-time warning fails too.
    library = tmp_path / "home" / "lib" / "libgurobi120.so"
    library.parent.mkdir(parents=True)
    shutil.copy(fake_path, library)
    env = {**os.environ, "GUROBI_HOME": str(library.parents[1]), "PYTHONWARNINGS": "error"}
    result = run_python(IMPORT_ONLY, str(library), env=env)
    assert result.returncode == 0, result.stderr
    assert result.stderr == ""
    assert json.loads(result.stdout) == {"mapped": False, "gurobipy": False}


REIMPORT = r"""
import sys
import velarix_gurobi
first = velarix_gurobi
del sys.modules["velarix_gurobi"]
try:
    import velarix_gurobi
except ImportError:
    print("refused", first.Model.__name__)
else:
    print("initialised twice")
"""


def test_second_initialisation_in_one_process_is_refused(run_python):
    result = run_python(REIMPORT)
    assert result.returncode == 0, result.stderr
    assert result.stdout == "refused Model\n"


def test_model_class_identity_and_signature():
    assert Model.__name__ == Model.__qualname__ == "Model"
    assert Model.__module__ == "velarix_gurobi"
    assert Model.__text_signature__ == "(name=None, dll_path=None)"
    assert str(inspect.signature(Model)) == "(name=None, dll_path=None)"


def test_model_instances_have_no_dict_no_new_attributes_and_no_weak_references(model):
    assert not hasattr(model, "__dict__")
    with pytest.raises(AttributeError):
        model.colour = "blue"
    with pytest.raises(AttributeError):
        model.update = None
    with pytest.raises(TypeError):
        weakref.ref(model)


@pytest.mark.parametrize(
    "method, args, kwargs",
    [
        ("update", (1,), {}),
        ("update", (), {"now": True}),
        ("optimize", (None,), {}),
        ("optimize", (), {"x": 1}),
        ("get_objective_value", (0,), {}),
        ("get_objective_value", (), {"var_id": 0}),
    ],
)
def test_methods_without_parameters_refuse_any_argument(model, fake, method, args, kwargs):
    with pytest.raises(TypeError, match=rf"^Model\.{method}\(\) takes no"):
        getattr(model, method)(*args, **kwargs)
    assert fake.calls() == []
