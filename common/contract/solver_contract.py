"""The solver's C contract as the tests see it, read from solver_contract.h.

Nothing here is written a second time: the header beside this file is parsed
on import, so a test that names an error code (``ERROR.INVALID_ARGUMENT``) or
walks the entry points (``ENTRY_POINTS["engine"]``) follows the header when it
changes.
"""

from __future__ import annotations

import enum
import re
from dataclasses import dataclass
from pathlib import Path

HEADER = Path(__file__).resolve().with_name("solver_contract.h")


@dataclass(frozen=True)
class EntryPoint:
    """One entry point as the header declares it."""

    name: str
    result: str  # the C result type, for example "int"
    parameters: str  # the C parameter list in parentheses


def _defines(text: str) -> dict[str, tuple[str, str]]:
    """Every function-like macro: name -> (its parameter, its body), continuation lines joined."""
    joined = re.sub(r"\\\n", " ", text)
    found = {}
    for match in re.finditer(r"^#define (\w+)\((\w+)\)(.*)$", joined, re.MULTILINE):
        found[match.group(1)] = (match.group(2), match.group(3))
    return found


def _calls(body: str, callee: str) -> list[list[str]]:
    """The top-level comma-separated arguments of each `callee(...)` in `body`, in order."""
    out = []
    for match in re.finditer(rf"\b{callee}\(", body):
        depth, start, arguments, quoted = 1, match.end(), [], False
        for at in range(match.end(), len(body)):
            if body[at] == '"':
                quoted = not quoted
            elif quoted:
                continue
            elif body[at] == "(":
                depth += 1
            elif body[at] == ")":
                depth -= 1
                if depth == 0:
                    arguments.append(body[start:at].strip())
                    break
            elif body[at] == "," and depth == 1:
                arguments.append(body[start:at].strip())
                start = at + 1
        out.append(arguments)
    return out


def _entry_list(defines: dict[str, tuple[str, str]], macro: str) -> tuple[EntryPoint, ...]:
    """The entry points a list macro expands to, nested lists included, in order."""
    parameter, body = defines[macro]
    # Nested lists (ORBEL_SOLVER_..._ENTRY_POINTS(X)) and entries (X(...)) in the order they stand.
    pattern = re.compile(rf"\b(ORBEL_SOLVER_\w*ENTRY_POINTS)\({parameter}\)|\b{parameter}\(")
    entries: list[EntryPoint] = []
    for match in pattern.finditer(body):
        if match.group(1):
            entries.extend(_entry_list(defines, match.group(1)))
        else:
            name, result, parameters = _calls(body[match.start():], parameter)[0]
            entries.append(EntryPoint(name, result, parameters))
    return tuple(entries)


def _upper_snake(name: str) -> str:
    """kInvalidArgument -> INVALID_ARGUMENT."""
    return re.sub(r"(?<!^)(?=[A-Z])", "_", name.removeprefix("k")).upper()


_DEFINES = _defines(HEADER.read_text())

# The lists by their part in the contract: "required" and "optional" are the
# wrapper's (and the fake's); the engine exports "all".
ENTRY_POINTS: dict[str, tuple[EntryPoint, ...]] = {
    group: _entry_list(_DEFINES, f"ORBEL_SOLVER_{macro}ENTRY_POINTS")
    for group, macro in (("required", ""), ("optional", "OPTIONAL_"), ("engine", "ENGINE_"),
                         ("dropin", "DROPIN_"), ("callback", "CALLBACK_"), ("all", "ALL_"))
}

_CODES = _calls(_DEFINES["ORBEL_SOLVER_ERROR_CODES"][1], _DEFINES["ORBEL_SOLVER_ERROR_CODES"][0])

# The solver's error codes by name: ERROR.INVALID_ARGUMENT == 10003.
ERROR = enum.IntEnum("ERROR", {_upper_snake(name): int(code) for name, code, _ in _CODES})  # type: ignore[misc]
