"""Interpreter start-up for scripts/sanitize-tests.sh, found through PYTHONPATH.

Checks for leaks as the interpreter starts to shut down, while every module is
alive: memory unreachable then is lost for good. That check replaces the one at
process exit, which would also see what the interpreter and extension modules
(numpy, scipy, ...) strand when finalization takes them apart.
"""

import atexit
import ctypes
import os
import sys

# Looked up by name: the runtime is present only when preloaded.
_leak_check = getattr(ctypes.CDLL(None), "__lsan_do_leak_check", None)

# Extension modules that lose references while they import, nothing of ours
# involved, so that the objects lost were made before and no suppression can
# name them. Refused here; their users among the tests (mypy) work without them.
for _name in ("orjson",):
    sys.modules.setdefault(_name, None)


def _loaded_highs():
    """The libhighs.so this process has loaded, or None: never loads one."""
    try:
        with open("/proc/self/maps") as maps:
            fields = (line.split(None, 5) for line in maps)
            paths = {f[5].strip() for f in fields if len(f) == 6}
    except OSError:
        return None
    for path in sorted(paths):
        if os.path.basename(path).startswith("libhighs.so"):
            try:
                return ctypes.CDLL(path, mode=os.RTLD_NOLOAD)
            except OSError:
                continue
    return None


def _stop_highs_workers():
    # HiGHS keeps its worker threads alive, idle, until the process ends.
    # LeakSanitizer stops every thread to scan its stack, and its tracer now and
    # then crashes on those idle workers; joined first, they leave nothing to scan.
    highs = _loaded_highs()
    reset = getattr(highs, "Highs_resetGlobalScheduler", None) if highs is not None else None
    if reset is not None:
        reset.argtypes = [ctypes.c_int]
        reset.restype = ctypes.c_int
        reset(1)  # blocking: returns once every worker has left


def _check_leaks_before_finalization():
    _stop_highs_workers()
    _leak_check()  # reports and exits if anything leaked


if _leak_check is not None:
    atexit.register(_check_leaks_before_finalization)  # registered first, so it runs last
