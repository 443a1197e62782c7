"""The docstrings and signatures that help() and IPython show at run time."""

import inspect
import pydoc

import pytest

import velarix_gurobi
from velarix_gurobi import Model

METHODS = [name for name in vars(Model) if not name.startswith("_")]


@pytest.mark.parametrize("name", ["__new__", *METHODS])
def test_docstring_names_every_parameter_and_what_it_raises(name):
    function = Model if name == "__new__" else getattr(Model, name)
    parameters = [p for p in inspect.signature(function).parameters if p != "self"]
    doc = inspect.getdoc(function)
    assert doc, name
    # The signature line is the interpreter's, not part of the text.
    assert "\n--\n" not in doc and not doc.startswith(name + "(")
    missing = [p for p in parameters if p not in doc]
    assert missing == []
    if name != "get_objective_value":  # the one method that raises nothing of its own
        assert "Raises" in doc


def test_help_shows_signature_and_arguments():
    text = pydoc.render_doc(Model.add_constraints, renderer=pydoc.plaintext)
    assert "add_constraints(self, /, fs_vars, fs_coeffs, fs_consts, senses, rhss, names=None)" in text
    assert "fs_consts" in text.split("\n", 2)[2]
    assert "Row i is add_constraint(" in text


def test_module_docstring_says_what_the_module_is():
    assert "Gurobi" in velarix_gurobi.__doc__ and "model" in velarix_gurobi.__doc__
