"""Matching calls to parameters, and the constructor's conversions, with their exact errors."""

from __future__ import annotations

import pathlib

import pytest

from velarix_gurobi import Model

FAKE = object()  # stands for the fake solver's path in the tables below


def with_fake(values, fake_path):
    if isinstance(values, dict):
        return {key: fake_path if value is FAKE else value for key, value in values.items()}
    return tuple(fake_path if value is FAKE else value for value in values)


@pytest.mark.parametrize(
    "args, kwargs, message",
    [
        (("m", FAKE, 3), {}, "Model.__new__() takes from 0 to 2 positional arguments but 3 were given"),
        ((), {"dll_path": FAKE, "foo": 1}, "Model.__new__() got an unexpected keyword argument 'foo'"),
        (("m",), {"name": "n", "dll_path": FAKE}, "Model.__new__() got multiple values for argument 'name'"),
        ((None, FAKE), {"dll_path": FAKE}, "Model.__new__() got multiple values for argument 'dll_path'"),
    ],
)
def test_constructor_call_mismatches(args, kwargs, message, fake, fake_path, capfd):
    with pytest.raises(TypeError) as caught:
        Model(*with_fake(args, fake_path), **with_fake(kwargs, fake_path))
    assert str(caught.value) == message
    # Refused before anything is searched for or loaded.
    assert fake.calls() == []
    assert capfd.readouterr() == ("", "")


@pytest.mark.parametrize(
    "method, args, kwargs, message",
    [
        ("add_variable", (None,) * 5, {}, "takes from 0 to 4 positional arguments but 5 were given"),
        ("add_variables", (0,) * 6, {}, "takes from 1 to 5 positional arguments but 6 were given"),
        ("add_constraints", ([],) * 7, {}, "takes from 5 to 6 positional arguments but 7 were given"),
        ("set_objective", (1, 2, 3, 4, 5), {}, "takes 4 positional arguments but 5 were given"),
        ("get_var_value", (0, 1), {}, "takes 1 positional arguments but 2 were given"),
        ("add_variable", (), {"nme": "x"}, "got an unexpected keyword argument 'nme'"),
        ("add_variable", (), {"ñame": "x"}, "got an unexpected keyword argument 'ñame'"),
        ("add_variables", (1,), {"n": 1, "extra": 2}, "got multiple values for argument 'n'"),
        ("set_optimizer_attr", ("Threads", 1), {"attr": "Threads"}, "got multiple values for argument 'attr'"),
        ("add_constraint", ([], [], 0, "<", 0, "c"), {"name": "d"}, "got multiple values for argument 'name'"),
        ("add_variables", (), {}, "missing 1 required positional argument: 'n'"),
        ("add_variables", (), {"names": ["a"]}, "missing 1 required positional argument: 'n'"),
        ("get_var_value", (), {}, "missing 1 required positional argument: 'var_id'"),
        ("set_optimizer_attr", (), {}, "missing 2 required positional arguments: 'attr' and 'value'"),
        ("set_optimizer_attr", (), {"value": 1}, "missing 1 required positional argument: 'attr'"),
        ("set_objective", ([0],), {}, "missing 3 required positional arguments: 'coeffs', 'constant', and 'sense'"),
        (
            "add_constraint",
            (),
            {},
            "missing 5 required positional arguments: 'vars', 'coeffs', 'constant', 'sense', and 'rhs'",
        ),
        (
            "add_constraints",
            (),
            {"senses": ["<"], "names": None},
            "missing 4 required positional arguments: 'fs_vars', 'fs_coeffs', 'fs_consts', and 'rhss'",
        ),
    ],
)
def test_method_call_mismatches(model, fake, method, args, kwargs, message):
    with pytest.raises(TypeError) as caught:
        getattr(model, method)(*args, **kwargs)
    assert str(caught.value) == f"Model.{method}() {message}"
    assert fake.calls() == []


class Text(str):
    pass


@pytest.mark.parametrize(
    "kwargs, message",
    [
        ({"name": 1, "dll_path": FAKE}, "argument 'name': 'int' object cannot be cast as 'str'"),
        ({"name": b"m", "dll_path": FAKE}, "argument 'name': 'bytes' object cannot be cast as 'str'"),
        ({"name": 1}, "argument 'name': 'int' object cannot be cast as 'str'"),
        ({"dll_path": pathlib.PurePosixPath("libgurobi.so")},
         "argument 'dll_path': 'PurePosixPath' object cannot be cast as 'str'"),
        ({"name": Text("m"), "dll_path": 3.5}, "argument 'dll_path': 'float' object cannot be cast as 'str'"),
    ],
)
def test_constructor_conversion_errors_name_the_argument(kwargs, message, fake, fake_path, capfd):
    with pytest.raises(TypeError) as caught:
        Model(**with_fake(kwargs, fake_path))
    assert str(caught.value) == message
    # Converted before the notice and the search: nothing printed, nothing loaded.
    assert fake.calls() == []
    assert capfd.readouterr() == ("", "")


@pytest.mark.parametrize("kwargs", [{"name": "a\ud800b", "dll_path": FAKE}, {"dll_path": "\udcfflibgurobi.so"}])
def test_lone_surrogate_raises_the_interpreters_unicode_error_unprefixed(kwargs, fake, fake_path):
    with pytest.raises(UnicodeEncodeError) as caught:
        Model(**with_fake(kwargs, fake_path))
    assert not str(caught.value).startswith("argument")
    assert fake.calls() == []


def test_prefixed_type_error_keeps_the_original_cause(model, fake):
    class Count:
        def __index__(self):
            raise TypeError("no count today") from KeyError("why")

    with pytest.raises(TypeError) as caught:
        model.add_variables(Count())
    assert str(caught.value) == "argument 'n': no count today"
    assert isinstance(caught.value.__cause__, KeyError)
    assert fake.calls() == []


# --- calls back into the model from a conversion hook -----------------------------------
#
# A number's __float__ or __index__ runs Python code in the middle of a call. A
# call that changes the model holds it exclusively; a reader shares it with
# other readers. Each method that converts a number is called with a hook that
# either changes the model (add_variable) or reads it (get_objective_value).


class Hook:
    """A number whose conversion calls back into `model` first."""

    def __init__(self, model, inner: str) -> None:
        self.model, self.inner = model, inner

    def _call_back(self) -> None:
        getattr(self.model, self.inner)()

    def __float__(self) -> float:
        self._call_back()
        return 1.0

    def __index__(self) -> int:
        self._call_back()
        return 1


# (method, call with the hook in one argument, whether the method only reads)
HOOKED_CALLS = {
    "add_variable": (lambda m, h: m.add_variable(lb=h), False),
    "add_variables": (lambda m, h: m.add_variables(1, ubs=[h]), False),
    "add_constraint": (lambda m, h: m.add_constraint([0], [h], 0.0, "<", 1.0), False),
    "add_constraints": (lambda m, h: m.add_constraints([[0]], [[1.0]], [0.0], ["<"], [h]), False),
    "set_objective coeffs": (lambda m, h: m.set_objective([0], [h], 0.0, 1), False),
    "set_objective sense": (lambda m, h: m.set_objective([0], [1.0], 0.0, h), False),
    "get_var_value": (lambda m, h: m.get_var_value(h), True),
}
INNER_CALLS = {"add_variable": False, "get_objective_value": True}


@pytest.mark.parametrize("inner", INNER_CALLS)
@pytest.mark.parametrize("outer", HOOKED_CALLS)
def test_calls_back_from_a_hook(model, fake, outer, inner):
    call, outer_reads = HOOKED_CALLS[outer]
    model.add_variables(2)
    fake.set_dbl_attr("ObjVal", 3.0)
    fake.set_dbl_attr_element("X", 1, 9.0)
    fake.clear_log()

    if outer_reads and INNER_CALLS[inner]:
        assert call(model, Hook(model, inner)) == 9.0
        assert fake.fns() == ["GRBgetdblattr", "GRBgetdblattrelement"]
        return
    refusal = "Already mutably borrowed" if INNER_CALLS[inner] else "Already borrowed"
    with pytest.raises(RuntimeError, match=f"^{refusal}$"):
        call(model, Hook(model, inner))
    # Refused before the solver saw either call; no id used up; access given back.
    assert fake.calls() == []
    assert model.add_variable() == 2
    assert model.add_constraint([2], [1.0], 0.0, "<", 1.0) == 0
