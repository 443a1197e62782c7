"""The repository's documents and their fenced code blocks, for the tests that run them."""

from __future__ import annotations

import re
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
README = ROOT / "README.md"
DOCUMENTS = [README, *sorted((ROOT / "docs").glob("*.md")), ROOT / "bench" / "README.md"]

FENCE = re.compile(r"^[ \t]*```([\w-]*)[ \t]*\n(.*?)^[ \t]*```[ \t]*$", re.MULTILINE | re.DOTALL)
SHELL_LANGUAGES = {"bash", "console", "sh", "shell"}


def name_of(document: Path) -> str:
    return str(document.relative_to(ROOT))


def blocks(document: Path) -> list[tuple[int, str, str]]:
    """(line number, language, code) of each fenced block."""
    text = document.read_text(encoding="utf-8")
    return [
        (text.count("\n", 0, match.start()) + 1, match.group(1), match.group(2))
        for match in FENCE.finditer(text)
    ]


def python_blocks(document: Path) -> list[tuple[int, str, str | None]]:
    """(line number, code, the output shown in a ```text block right after it, if any)."""
    text = document.read_text(encoding="utf-8")
    matches = list(FENCE.finditer(text))
    found = []
    for match, following in zip(matches, matches[1:] + [None]):
        if match.group(1) != "python":
            continue
        shown = None
        if following is not None and following.group(1) == "text" \
                and text[match.end():following.start()].strip().count("\n") == 0:
            shown = following.group(2)
        found.append((text.count("\n", 0, match.start()) + 1, match.group(2), shown))
    return found


def quick_start() -> tuple[str, str]:
    """The README's first block under "## Quick start", and the output it shows."""
    text = README.read_text(encoding="utf-8")
    start = text.index("\n## Quick start\n")
    line = text.count("\n", 0, start) + 1
    code, shown = next((code, shown) for at, code, shown in python_blocks(README) if at > line)
    assert shown is not None, "the Quick start shows no output"
    return code, shown
