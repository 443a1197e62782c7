"""Interpreter start-up for scripts/sanitize-tests.sh, found through PYTHONPATH.

Checks for leaks as the interpreter starts to shut down, while every module is
alive: memory unreachable then is lost for good. That check replaces the one at
process exit, which would also see what the interpreter and extension modules
(numpy, scipy, ...) strand when finalization takes them apart.
"""

import atexit
import ctypes
import sys

# Looked up by name: the runtime is present only when preloaded.
_leak_check = getattr(ctypes.CDLL(None), "__lsan_do_leak_check", None)

# Extension modules that lose references while they import, nothing of ours
# involved, so that the objects lost were made before and no suppression can
# name them. Refused here; their users among the tests (mypy) work without them.
for _name in ("orjson",):
    sys.modules.setdefault(_name, None)


def _check_leaks_before_finalization():
    _leak_check()  # reports and exits if anything leaked


if _leak_check is not None:
    atexit.register(_check_leaks_before_finalization)  # registered first, so it runs last
