"""The HiGHS engine: a solver library with the Gurobi C entry points, served by HiGHS.

Load it like any Gurobi library: ``Model(dll_path=velarix_gurobi_highs.library_path())``.
"""

from pathlib import Path

__all__ = ["library_path"]


def library_path() -> str:
    """The absolute path of the engine's shared library."""
    return str(Path(__file__).resolve().parent / "libvelarix_highs.so")
