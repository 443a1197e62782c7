"""Attribute names are looked up with the last one found tried first: a run
of calls that switches names, case and kinds still gets each name's own
answer, never the one remembered."""

from __future__ import annotations

import ctypes as C

from engine_driver import Model, ok
from solver_contract import ERROR


def test_each_call_gets_its_own_names_answer_after_another_was_found(engine_model: Model) -> None:
    lib, h = engine_model.lib, engine_model.handle
    ok(engine_model.add_vars(3, ub=[1.0, 2.0, 3.0]))
    engine_model.update()
    value, number = C.c_double(), C.c_int()
    for k, name in enumerate([b"Obj", b"obj", b"OBJ"]):  # the same row, found again whatever the case
        ok(lib.GRBsetdblattrelement(h, name, k, 2.0 + k))
    # Each found right after another row: its own answer, not the last row's.
    steps = [
        (lambda: lib.GRBgetintattr(h, b"Obj", C.byref(number)),
         ERROR.INVALID_ARGUMENT),  # the row found last, of another kind
        (lambda: lib.GRBgetdblattrelement(h, b"NoSuch", 0, C.byref(value)), ERROR.UNKNOWN_ATTRIBUTE),
        (lambda: lib.GRBgetdblattrelement(h, b"Ob", 0, C.byref(value)),
         ERROR.UNKNOWN_ATTRIBUTE),  # a prefix is no match
        (lambda: lib.GRBgetdblattrelement(h, b"UB", 2, C.byref(value)), 0),
        (lambda: lib.GRBgetdblattrelement(h, None, 2, C.byref(value)), ERROR.NULL_ARGUMENT),
        (lambda: lib.GRBgetintattr(h, b"NumVars", C.byref(number)), 0),
    ]
    for call, code in steps:
        assert call() == code
    assert (value.value, number.value) == (3.0, 3)
    engine_model.update()
    for k in range(3):
        ok(lib.GRBgetdblattrelement(h, b"Obj", k, C.byref(value)))
        assert value.value == 2.0 + k
