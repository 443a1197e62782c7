"""set_optimizer_attr against the fake solver: which parameter call each value makes."""

from __future__ import annotations

import pytest

from fake_solver import FakeSolver
from solver_contract import ERROR

SET_CALLS = ("GRBsetintparam", "GRBsetdblparam", "GRBsetstrparam", "GRBsetparam")


def parameter_sets(fake: FakeSolver) -> list[tuple[str, str, object]]:
    return [(c["fn"], c["paramname"], c["value"]) for c in fake.calls() if c["fn"] in SET_CALLS]


@pytest.mark.parametrize(
    ("attr", "value", "expected"),
    [
        # Silent is the negation of OutputFlag; any number counts by its truth.
        ("Silent", True, ("GRBsetintparam", "OutputFlag", 0)),
        ("Silent", False, ("GRBsetintparam", "OutputFlag", 1)),
        ("Silent", 0, ("GRBsetintparam", "OutputFlag", 1)),
        ("Silent", 7, ("GRBsetintparam", "OutputFlag", 0)),
        ("Silent", 1.0, ("GRBsetintparam", "OutputFlag", 0)),
        ("Silent", 0.0, ("GRBsetintparam", "OutputFlag", 1)),
        # TimeLimit takes seconds as a double, also when given a whole number.
        ("TimeLimit", 60.0, ("GRBsetdblparam", "TimeLimit", 60.0)),
        ("TimeLimit", 60, ("GRBsetdblparam", "TimeLimit", 60.0)),
        # Raw names: the type of the value picks the call, but a whole number
        # for a double parameter is sent as a double.
        ("Threads", 2, ("GRBsetintparam", "Threads", 2)),
        ("Threads", -2147483648, ("GRBsetintparam", "Threads", -2147483648)),
        ("MIPGap", 0, ("GRBsetdblparam", "MIPGap", 0.0)),
        ("MIPGap", 0.5, ("GRBsetdblparam", "MIPGap", 0.5)),
        ("MIPGap", 2**40, ("GRBsetdblparam", "MIPGap", float(2**40))),
        ("MIPGap", 2**64, ("GRBsetdblparam", "MIPGap", float(2**64))),
        ("LogFile", "x.log", ("GRBsetstrparam", "LogFile", "x.log")),
        ("LogFile", "", ("GRBsetstrparam", "LogFile", "")),
        ("Presolve", True, ("GRBsetintparam", "Presolve", 1)),
        ("Presolve", False, ("GRBsetintparam", "Presolve", 0)),
        # The solver's names are case-insensitive; only "TimeLimit" and
        # "Silent" spelled exactly are this module's own.
        ("timelimit", 5, ("GRBsetdblparam", "timelimit", 5.0)),
        ("THREADS", 4, ("GRBsetintparam", "THREADS", 4)),
    ],
)
def test_each_value_reaches_the_solver_as_one_parameter_call(
    model, fake: FakeSolver, attr: str, value, expected: tuple
) -> None:
    assert model.set_optimizer_attr(attr, value) is None
    sets = parameter_sets(fake)
    assert sets == [expected]
    assert type(sets[0][2]) is type(expected[2])


def test_parameters_go_to_the_models_own_environment(fake: FakeSolver, fake_path: str) -> None:
    import velarix_gurobi

    model = velarix_gurobi.Model(dll_path=fake_path)
    (created,) = fake.calls("GRBloadenv")
    (new_model,) = fake.calls("GRBnewmodel")
    assert new_model["model_env"] != created["env"]
    fake.clear_log()

    model.set_optimizer_attr("Silent", True)
    model.set_optimizer_attr("TimeLimit", 1.5)
    model.set_optimizer_attr("MIPGap", 0)
    model.set_optimizer_attr("LogFile", "run.log")

    (own_env,) = {c["result"] for c in fake.calls("GRBgetenv")}
    assert own_env == new_model["model_env"]
    touched = [c for c in fake.calls() if c["fn"] != "GRBgetenv"]
    assert touched and all(c["env"] == own_env for c in touched)
    assert fake.bad_handles() == 0


def test_an_integer_parameter_keeps_a_whole_number(model, fake: FakeSolver) -> None:
    model.set_optimizer_attr("Threads", 2)
    assert fake.fns() == ["GRBgetenv", "GRBgetintparam", "GRBsetintparam"]


@pytest.mark.parametrize(
    ("attr", "value", "error", "message"),
    [
        ("Silent", "x", TypeError, "^Unsupported attribute value type$"),
        ("TimeLimit", True, TypeError, "^Unsupported attribute value type$"),
        ("TimeLimit", "60", TypeError, "^Unsupported attribute value type$"),
        ("Threads", None, TypeError, "^Unsupported attribute value type$"),
        ("Threads", [1], TypeError, "^Unsupported attribute value type$"),
        ("Threads", object(), TypeError, "^Unsupported attribute value type$"),
        ("Threads", 2**31, OverflowError, "2147483648.*'Threads'"),
        ("Threads", -(2**31) - 1, OverflowError, "'Threads'"),
        (5, 1, TypeError, "^argument 'attr': 'int' object cannot be cast as 'str'$"),
        (None, 1, TypeError, "^argument 'attr': "),
        ("Thr\0eads", 1, ValueError, "^argument 'attr': interior NUL character at position 3"),
        ("LogFile", "a\0b", ValueError, "^argument 'value': interior NUL character at position 1"),
    ],
)
def test_refused_values_set_nothing(model, fake: FakeSolver, attr, value, error: type, message: str) -> None:
    with pytest.raises(error, match=message):
        model.set_optimizer_attr(attr, value)
    assert parameter_sets(fake) == []


@pytest.mark.parametrize(
    ("attr", "value", "refusing_entry", "message"),
    [
        # A name the solver does not know ("Silent" is ours alone, case and all).
        ("NoSuchParam", 1, None, "argument 'attr': unknown parameter 'NoSuchParam'"),
        ("silent", True, None, "argument 'attr': unknown parameter 'silent'"),
        # A known name with a value of the wrong kind for it.
        ("Threads", 2**64, None, "argument 'value': wrong type for parameter 'Threads' (an int)"),
        ("Threads", "two", None, "argument 'value': wrong type for parameter 'Threads' (an int)"),
        # The solver refusing the value itself.
        ("MIPGap", 0.5, "GRBsetdblparam",
         "the solver refused the value 0.5 for parameter 'MIPGap': error 10008, a value out of range"),
        ("TimeLimit", 60, "GRBsetdblparam",
         "the solver refused the value 60 for parameter 'TimeLimit': error 10008, a value out of range"),
        ("Threads", 3, "GRBsetintparam",
         "the solver refused the value 3 for parameter 'Threads': error 10008, a value out of range"),
        ("LogFile", "x.log", "GRBsetstrparam",
         "the solver refused the value 'x.log' for parameter 'LogFile': error 10008, a value out of range"),
    ],
)
def test_solver_refusals_name_the_parameter_and_code(
    model, fake: FakeSolver, attr: str, value, refusing_entry: str | None, message: str
) -> None:
    if refusing_entry is not None:
        fake.set_result(refusing_entry, ERROR.VALUE_OUT_OF_RANGE)
    with pytest.raises(RuntimeError) as caught:
        model.set_optimizer_attr(attr, value)
    assert str(caught.value) == message
    assert len(parameter_sets(fake)) == 1

    # The model takes further settings afterwards.
    fake.set_result(refusing_entry or "GRBsetintparam", 0)
    model.set_optimizer_attr("Silent", True)


def test_an_environment_that_cannot_be_reached_is_an_error(model, fake: FakeSolver) -> None:
    fake.set_result("GRBgetenv", 1)
    with pytest.raises(RuntimeError, match="^the solver refused the model's environment: GRBgetenv returned none$"):
        model.set_optimizer_attr("Threads", 1)
    assert parameter_sets(fake) == []


def test_keywords_and_missing_arguments(model, fake: FakeSolver) -> None:
    model.set_optimizer_attr(value=3, attr="Threads")
    assert parameter_sets(fake) == [("GRBsetintparam", "Threads", 3)]
    with pytest.raises(TypeError, match=r"missing 1 required positional argument: 'value'"):
        model.set_optimizer_attr("Threads")
    with pytest.raises(TypeError, match=r"got an unexpected keyword argument 'name'"):
        model.set_optimizer_attr("Threads", 1, name="x")


def test_numpy_scalars_behave_like_their_python_counterparts(model, fake: FakeSolver) -> None:
    np = pytest.importorskip("numpy")

    model.set_optimizer_attr("Presolve", np.True_)
    model.set_optimizer_attr("Silent", np.False_)
    model.set_optimizer_attr("Threads", np.int64(3))
    model.set_optimizer_attr("MIPGap", np.float64(0.25))
    model.set_optimizer_attr("TimeLimit", np.int32(5))
    assert parameter_sets(fake) == [
        ("GRBsetintparam", "Presolve", 1),
        ("GRBsetintparam", "OutputFlag", 1),
        ("GRBsetintparam", "Threads", 3),
        ("GRBsetdblparam", "MIPGap", 0.25),
        ("GRBsetdblparam", "TimeLimit", 5.0),
    ]
    # A numpy bool is a bool, not a number of seconds.
    with pytest.raises(TypeError, match="^Unsupported attribute value type$"):
        model.set_optimizer_attr("TimeLimit", np.True_)
