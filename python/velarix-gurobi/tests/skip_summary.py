"""The last line of a test run: how many tests were skipped, and why.

    skipped: 243 (240 need a licensed Gurobi library, 3 need a machine without a fixed-path solver install)

A skip's reason is grouped by its text up to the first ":"; reasons are written
so that this part reads "needs ..." and the rest gives the details.
"""

from __future__ import annotations

from collections import Counter
from typing import Any

_reasons: Counter[str] = Counter()


def reason_of(longrepr: Any) -> str:
    text = longrepr[2] if isinstance(longrepr, tuple) and len(longrepr) == 3 else str(longrepr)
    text = text.removeprefix("Skipped: ")
    return text.split(":", 1)[0].strip() or "no reason given"


def summary_line(reasons: Counter[str]) -> str:
    total = sum(reasons.values())
    if total == 0:
        return "skipped: none"
    parts = []
    for reason, count in reasons.most_common():
        if count > 1 and reason.startswith("needs "):
            reason = "need " + reason.removeprefix("needs ")
        parts.append(f"{count} {reason}")
    return f"skipped: {total} ({', '.join(parts)})"


def pytest_runtest_logreport(report: Any) -> None:
    if report.skipped and not hasattr(report, "wasxfail"):
        _reasons[reason_of(report.longrepr)] += 1


def pytest_unconfigure(config: Any) -> None:
    # After pytest's own summary line, so that this one is the run's last.
    reporter = config.pluginmanager.get_plugin("terminalreporter")
    if reporter is not None and not config.option.collectonly:
        reporter.write_line(summary_line(_reasons))
