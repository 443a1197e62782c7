"""The reliability figures of a test run, printed as one line at its end.

Tests record what they measured (``add`` for counts, ``set`` for a single
measurement); the terminal summary prints

    reliability: 2103 calls fuzzed, 10250 constructions, RSS growth 0.1 MiB over 1000000 calls

with "not measured" for a figure whose tests did not run.
"""

from __future__ import annotations

from typing import Any

_figures: dict[str, Any] = {}


def add(name: str, amount: int) -> None:
    _figures[name] = _figures.get(name, 0) + amount


def set(name: str, value: Any) -> None:  # noqa: A001 - the plugin's own namespace
    _figures[name] = value


def get(name: str, default: Any = None) -> Any:
    return _figures.get(name, default)


def summary_line() -> str:
    growth = _figures.get("rss growth")
    if growth is None:
        memory = "RSS growth not measured"
    else:
        growth_bytes, calls = growth
        memory = f"RSS growth {growth_bytes / 2**20:.1f} MiB over {calls} calls"
    return (f"reliability: {_figures.get('calls fuzzed', 0)} calls fuzzed, "
            f"{_figures.get('constructions', 0)} constructions, {memory}")


def pytest_terminal_summary(terminalreporter: Any) -> None:
    if _figures:
        terminalreporter.write_line(summary_line())
