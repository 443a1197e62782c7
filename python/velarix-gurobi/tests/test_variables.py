"""Adding variables: what one GRBaddvars call carries, and what is refused before it."""

from __future__ import annotations

import json
import math
import re

import pytest

from solver_contract import ERROR
from velarix_helpers import IndexLike


def only_addvars(fake) -> dict:
    calls = fake.calls("GRBaddvars")
    assert len(calls) == 1
    return calls[0]


def assert_nothing_added(model, fake, next_id: int) -> None:
    """No solver call was made and no id was used up."""
    assert fake.calls() == []
    assert model.add_variable() == next_id


class FloatLike:
    """Neither int nor float: only __float__ converts it."""

    def __init__(self, value: float) -> None:
        self.value = value

    def __float__(self) -> float:
        return self.value


# --- add_variable ---------------------------------------------------------------


def test_add_variable_defaults_reach_the_solver(model, fake):
    assert model.add_variable() == 0
    assert model.add_variable(None, None, None, None) == 1

    first, second = fake.calls("GRBaddvars")
    assert fake.fns() == ["GRBaddvars", "GRBaddvars"]
    for record, name in ((first, "x0"), (second, "x1")):
        assert record["numvars"] == 1
        assert record["numnz"] == 0
        assert record["vbeg"] is None and record["vind"] is None
        assert record["vval"] is None and record["obj"] is None
        assert record["vtype"] == [ord("C")]
        assert record["lb"] == [0.0]
        assert record["ub"] == [math.inf]
        assert record["varnames"] == [name]
        assert record["result"] == 0


def test_add_variable_arguments_reach_the_solver(model, fake):
    assert model.add_variable("y", "B", 1, 2.5) == 0
    record = only_addvars(fake)
    assert record["varnames"] == ["y_0"]
    assert record["vtype"] == [66]
    assert record["lb"] == [1.0]
    assert record["ub"] == [2.5]


def test_add_variable_keywords_and_name_suffix_is_per_call(model, fake):
    assert model.add_variable(ub=3.0, name="y") == 0
    assert model.add_variable(name="y") == 1
    # The suffix counts within the call, not across the model.
    assert [c["varnames"] for c in fake.calls("GRBaddvars")] == [["y_0"], ["y_0"]]
    assert fake.calls("GRBaddvars")[0]["ub"] == [3.0]


def test_vtype_beyond_one_byte_passes_its_low_eight_bits(model, fake):
    model.add_variable(vtype=chr(0x100 + ord("I")))
    assert only_addvars(fake)["vtype"] == [ord("I")]


@pytest.mark.parametrize(
    "kwargs, error, message",
    [
        ({"vtype": "BI"}, ValueError, "expected a string of length 1"),
        ({"vtype": ""}, ValueError, "expected a string of length 1"),
        ({"vtype": 66}, TypeError, "argument 'vtype': 'int' object cannot be cast as 'str'"),
        ({"name": 7}, TypeError, "argument 'name': 'int' object cannot be cast as 'str'"),
        ({"lb": "0"}, TypeError, "argument 'lb': must be real number, not str"),
        (
            {"name": "a\0b"},
            ValueError,
            "argument 'name': interior NUL character at position 1 in the text of bytes 97, 0, 98, 95, 48",
        ),
    ],
    ids=["vtype-two-chars", "vtype-empty", "vtype-int", "name-int", "lb-str", "name-nul"],
)
def test_add_variable_refusals_use_no_id(model, fake, kwargs, error, message):
    model.add_variable()
    fake.clear_log()
    with pytest.raises(error, match="^" + re.escape(message) + "$"):
        model.add_variable(**kwargs)
    assert_nothing_added(model, fake, 1)


# --- add_variables --------------------------------------------------------------


def test_default_names_count_across_every_number_of_digits(model, fake):
    model.add_variables(9)
    fake.clear_log()
    model.add_variables(3)
    model.add_variables(1000)
    assert [c["varnames"] for c in fake.calls("GRBaddvars")] == [
        ["x9", "x10", "x11"], [f"x{i}" for i in range(12, 1012)]]


def test_add_variables_continues_the_ids(model, fake):
    model.add_variable()
    model.add_variable()
    fake.clear_log()

    assert model.add_variables(3) == [2, 3, 4]
    record = only_addvars(fake)
    assert record["numvars"] == 3
    assert record["numnz"] == 0
    assert record["vbeg"] is None and record["vind"] is None
    assert record["vval"] is None and record["obj"] is None
    assert record["varnames"] == ["x2", "x3", "x4"]
    assert record["vtype"] == [ord("C")] * 3
    assert record["lb"] == [0.0] * 3
    assert record["ub"] == [math.inf] * 3
    assert model.add_variable() == 5


@pytest.mark.parametrize("n, ids", [(0, []), (True, [0]), (False, [])])
def test_add_variables_small_counts_still_make_one_call(model, fake, n, ids):
    assert model.add_variables(n) == ids
    assert only_addvars(fake)["numvars"] == len(ids)
    assert model.add_variable() == len(ids)


@pytest.mark.parametrize("vtypes", [["C", "B"], ("C", "B")], ids=["list", "tuple"])
def test_add_variables_takes_lists_per_variable(model, fake, vtypes):
    assert model.add_variables(2, names=["a", "b"], vtypes=vtypes, lbs=[0, 1], ubs=(10.0, math.inf)) == [0, 1]
    record = only_addvars(fake)
    assert record["varnames"] == ["a", "b"]
    assert record["vtype"] == [ord("C"), ord("B")]
    assert record["lb"] == [0.0, 1.0]
    assert record["ub"] == [10.0, math.inf]


def test_add_variables_accepts_range_and_number_hooks(model, fake):
    model.add_variables(3, lbs=range(3), ubs=[FloatLike(4.5), IndexLike(7), True])
    record = only_addvars(fake)
    assert record["lb"] == [0.0, 1.0, 2.0]
    assert record["ub"] == [4.5, 7.0, 1.0]


def test_lists_longer_than_n_pass_only_their_first_n(model, fake):
    ids = model.add_variables(2, names=["a", "b", "c"], vtypes=["B", "I", "S"], lbs=[1, 2, 3], ubs=[4, 5, 6])
    assert ids == [0, 1]
    record = only_addvars(fake)
    assert record["numvars"] == 2
    assert record["varnames"] == ["a", "b"]
    assert record["vtype"] == [ord("B"), ord("I")]
    assert record["lb"] == [1.0, 2.0]
    assert record["ub"] == [4.0, 5.0]
    assert model.add_variable() == 2


def generator():
    yield 1.0


@pytest.mark.parametrize(
    "n, kwargs, error, message",
    [
        # The count
        (-1, {}, OverflowError, None),
        (2**64, {}, OverflowError, None),
        (2.0, {}, TypeError, "^argument 'n': "),
        ("2", {}, TypeError, "^argument 'n': "),
        # The solver counts columns in a C int; 2**31 - 1 passes this check but is too big to try here.
        (2**31, {}, ValueError, "^argument 'n': 2147483648 exceeds "),
        # The lists
        (2, {"vtypes": "CB"}, TypeError, "^argument 'vtypes': a str cannot be converted into a list$"),
        (2, {"names": ["a", 1]}, TypeError, "^argument 'names': 'int' object cannot be cast as 'str'$"),
        (2, {"names": "ab"}, TypeError, "^argument 'names': a str cannot be converted into a list$"),
        (1, {"lbs": {1.0}}, TypeError, "^argument 'lbs': 'set' object cannot be cast as 'Sequence'$"),
        (1, {"ubs": {0: 1.0}}, TypeError, "^argument 'ubs': 'dict' object cannot be cast as 'Sequence'$"),
        (1, {"lbs": 5}, TypeError, "^argument 'lbs': 'int' object cannot be cast as 'Sequence'$"),
        (1, {"lbs": generator()}, TypeError, "^argument 'lbs': 'generator' object cannot be cast as 'Sequence'$"),
        (
            1,
            {"ubs": (v for v in [1.0])},
            TypeError,
            "^argument 'ubs': 'generator' object cannot be cast as 'Sequence'$",
        ),
        (1, {"lbs": ["x"]}, TypeError, "^argument 'lbs': must be real number, not str$"),
        (2, {"vtypes": ["C", "BB"]}, ValueError, "^expected a string of length 1$"),
        # Too short for n
        (3, {"names": ["a", "b"]}, ValueError, "^argument 'names': holds 2 entries but n is 3$"),
        (3, {"vtypes": ["C"]}, ValueError, "^argument 'vtypes': holds 1 entries but n is 3$"),
        (3, {"lbs": [0.0, 1.0]}, ValueError, "^argument 'lbs': holds 2 entries but n is 3$"),
        (3, {"ubs": []}, ValueError, "^argument 'ubs': holds 0 entries but n is 3$"),
        # A NUL in any name, also one past the first n
        (
            2,
            {"names": ["a\0b", "c"]},
            ValueError,
            "^argument 'names': interior NUL character at position 1 in the text of bytes 97, 0, 98$",
        ),
        (1, {"names": ["a", "b\0"]}, ValueError, "^argument 'names': interior NUL character at position 1 "),
        # A name longer than the solver takes, among the first n (one past them is never used)
        (2, {"names": ["a" * 255, "b" * 256, "c" * 300]}, ValueError,
         "^argument 'names': entry 1 is 256 bytes long; the solver takes names of at most 255$"),
    ],
)
def test_add_variables_refusals_add_nothing(model, fake, n, kwargs, error, message):
    model.add_variable()
    fake.clear_log()
    with pytest.raises(error, match=message):
        model.add_variables(n, **kwargs)
    assert_nothing_added(model, fake, 1)


@pytest.mark.parametrize(
    "add", [lambda m: m.add_variable(), lambda m: m.add_variables(3)], ids=["add_variable", "add_variables"]
)
def test_solver_refusal_hands_out_no_ids(model, fake, add):
    model.add_variable()
    fake.clear_log()
    fake.set_result("GRBaddvars", ERROR.INVALID_ARGUMENT)
    with pytest.raises(RuntimeError, match="^the solver refused the variables: error 10003, an invalid argument$"):
        add(model)
    assert [c["result"] for c in fake.calls("GRBaddvars")] == [ERROR.INVALID_ARGUMENT]

    fake.set_result("GRBaddvars", 0)
    fake.clear_log()
    assert model.add_variable() == 1
    assert only_addvars(fake)["varnames"] == ["x1"]


OUT_OF_MEMORY = r"""
import json, resource, sys
import velarix_gurobi
from fake_solver import FakeSolver

fake = FakeSolver(sys.argv[1])
fake.reset()
model = velarix_gurobi.Model(dll_path=sys.argv[1])
fake.clear_log()
with open("/proc/self/status") as status:
    (size,) = [int(line.split()[1]) * 1024 for line in status if line.startswith("VmSize:")]
# Room for what runs next, none for the arrays of 2**31 - 1 variables.
resource.setrlimit(resource.RLIMIT_AS, (size + 256 * 2**20, resource.RLIM_INFINITY))
try:
    model.add_variables(2**31 - 1)
    outcome = "added"
except MemoryError:
    outcome = "MemoryError"
print(json.dumps({"outcome": outcome, "calls": fake.fns(), "next": model.add_variable()}))
"""


@pytest.mark.unsanitized  # the sanitizers' allocator aborts instead of failing an allocation
def test_running_out_of_memory_raises_memory_error_and_keeps_the_model(fake_path, run_python):
    result = run_python(OUT_OF_MEMORY, fake_path)
    assert result.returncode == 0, result.stderr
    assert json.loads(result.stdout) == {"outcome": "MemoryError", "calls": [], "next": 0}
