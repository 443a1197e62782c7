"""What the examples share: opening a model, and the exit codes they end with."""

from __future__ import annotations

import sys

import velarix_gurobi

EXIT_WRONG_ANSWER = 1
EXIT_BAD_FILE = 2
EXIT_NO_LICENSE = 3


def open_model(name: str, dll_path: str | None, program: str) -> velarix_gurobi.Model:
    """A new model, or exit 3 when the library refuses to start an environment."""
    try:
        return velarix_gurobi.Model(name=name, dll_path=dll_path)
    except BaseException as error:
        # The module's construction failure derives from BaseException.
        if type(error).__name__ == "InternalFailure" and "environment" in str(error):
            print(f"{program}: the solver library would not start an environment: {error}", file=sys.stderr)
            raise SystemExit(EXIT_NO_LICENSE) from None
        raise
