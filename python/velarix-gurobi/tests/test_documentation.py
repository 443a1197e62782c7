"""One account of Model in three places: the runtime docstrings (declared with
each method in model_methods.h) are the source; the type stub and
docs/reference.md must agree with them on every method's parameters and on the
order in which Model() looks for a solver library. Methods are read from the
class itself, so a new method is checked as soon as it exists."""

from __future__ import annotations

import ast
import inspect
import re
from pathlib import Path

import pytest

from velarix_gurobi import Model

ROOT = Path(__file__).resolve().parents[3]
STUB = ROOT / "python" / "velarix-gurobi" / "velarix_gurobi.pyi"
REFERENCE = ROOT / "docs" / "reference.md"
CONSTRUCTOR = "__new__"
METHODS = [CONSTRUCTOR, *(name for name in vars(Model) if not name.startswith("_"))]

# The search order, each step as the texts name it.
SEARCH_ORDER = {
    "VELARIX_GUROBI_LIBRARY": r"VELARIX_GUROBI_LIBRARY",
    "GUROBI_HOME": r"(?<!_)GUROBI_HOME",
    "the fixed install paths": r"fixed install|gurobi1203",
    "a pip-installed gurobipy": r"gurobipy",
    "the HiGHS engine": r"HiGHS engine",
}


def runtime_callable(name: str):
    return Model if name == CONSTRUCTOR else getattr(Model, name)


def runtime_parameters(name: str) -> list[str]:
    return [str(p) for p in inspect.signature(runtime_callable(name)).parameters.values() if p.name != "self"]


def stub_methods() -> dict[str, list[ast.FunctionDef]]:
    """Each method of the stub's Model, with every overload of it."""
    tree = ast.parse(STUB.read_text(encoding="utf-8"))
    model = next(node for node in tree.body if isinstance(node, ast.ClassDef) and node.name == "Model")
    methods: dict[str, list[ast.FunctionDef]] = {}
    for node in model.body:
        if isinstance(node, ast.FunctionDef):
            methods.setdefault(node.name, []).append(node)
    return methods


def stub_parameters(function: ast.FunctionDef) -> list[str]:
    arguments = function.args
    positional = arguments.posonlyargs + arguments.args
    defaults = [None] * (len(positional) - len(arguments.defaults)) + list(arguments.defaults)
    keyword_only = list(zip(arguments.kwonlyargs, arguments.kw_defaults))
    return [argument.arg if default is None else f"{argument.arg}={ast.unparse(default)}"
            for argument, default in [*zip(positional, defaults), *keyword_only] if argument.arg not in ("self", "cls")]


def reference_sections() -> dict[str, tuple[list[str], str]]:
    """Each `### Model.<name>(<params>)` section (`### Model(...)` for the constructor): its parameters and text."""
    text = REFERENCE.read_text(encoding="utf-8")
    headings = list(re.finditer(r"^### Model(?:\.(\w+))?\((.*)\)$", text, re.MULTILINE))
    sections = {}
    for heading in headings:
        end = re.compile(r"^##", re.MULTILINE).search(text, heading.end())
        parameters = [p for p in heading.group(2).split(", ") if p]
        sections[heading.group(1) or CONSTRUCTOR] = (parameters, text[heading.end():end.start() if end else None])
    return sections


@pytest.mark.parametrize("name", METHODS)
def test_docstring_stub_and_reference_agree_on_parameters(name: str) -> None:
    parameters = runtime_parameters(name)
    stub = stub_methods().get(name)
    assert stub, f"the stub declares no Model.{name}"
    # Overloads may make an optional parameter required in one form; the names and their order stay.
    for variant in stub:
        assert [p.split("=")[0] for p in stub_parameters(variant)] == [p.split("=")[0] for p in parameters], \
            f"the stub's Model.{name} (line {variant.lineno})"
    assert any(stub_parameters(variant) == parameters for variant in stub), f"no overload of the stub's Model.{name}"
    reference = reference_sections().get(name)
    assert reference is not None, f"docs/reference.md has no section '### Model.{name}(...)'"
    assert reference[0] == parameters, f"docs/reference.md's heading of Model.{name}"


def test_the_stub_and_the_reference_describe_no_method_the_class_lacks() -> None:
    # The context-manager protocol is no method the reference documents on its own.
    assert {name for name in stub_methods() if name not in ("__enter__", "__exit__")} - set(METHODS) == set()
    assert set(reference_sections()) - set(METHODS) == set()


def search_steps(text: str) -> list[str]:
    """The search's steps in the order the text first names them."""
    found = {step: re.search(pattern, text) for step, pattern in SEARCH_ORDER.items()}
    named = {step: match.start() for step, match in found.items() if match}
    return sorted(named, key=named.__getitem__)


def reference_search_list() -> str:
    """The first line of each numbered step under "## Finding the solver library"."""
    text = REFERENCE.read_text(encoding="utf-8")
    section = text[text.index("## Finding the solver library"):]
    return "\n".join(re.findall(r"^\d+\. (.*)$", section, re.MULTILINE))


@pytest.mark.parametrize("where", ["docstring", "stub", "reference, Model", "reference, the search"])
def test_every_text_gives_the_library_search_in_its_order(where: str) -> None:
    text = {
        "docstring": lambda: inspect.getdoc(Model) or "",
        "stub": lambda: ast.get_docstring(stub_methods()[CONSTRUCTOR][0]) or "",
        "reference, Model": lambda: reference_sections()[CONSTRUCTOR][1],
        "reference, the search": reference_search_list,
    }[where]()
    assert search_steps(text) == list(SEARCH_ORDER), text


# Facts the documents state once, checked against the source they come from --------------------------------------

DOCUMENTS_ROOT = [ROOT / "README.md", *sorted((ROOT / "docs").glob("*.md")), ROOT / "bench" / "README.md"]
ENTRY_POINT_COUNT = re.compile(r"\b(\d+|all|every)\s+(?:required\s+)?entry points\b", re.IGNORECASE)


def test_the_count_of_required_entry_points_is_stated_once_and_is_the_contracts() -> None:
    from solver_contract import ENTRY_POINTS

    required = len(ENTRY_POINTS["required"])
    stated = [(document.name, match.group(0)) for document in DOCUMENTS_ROOT
              for match in ENTRY_POINT_COUNT.finditer(document.read_text(encoding="utf-8"))
              if match.group(1).isdigit()]
    assert stated == [("reference.md", f"{required} entry points")], \
        f"the count of required entry points belongs in docs/reference.md alone, as {required}: {stated}"


def parameter_table() -> dict[str, tuple[str, float | str, tuple[float, float] | None]]:
    """Each parameter of the engine's generated table: its type, default and range."""
    header = next((ROOT / "highs-engine" / "src").rglob("parameter_table.h"))
    entry = re.compile(r'\{"(\w+)", ParamType::(\w+), ([^,]+), ([^,]+), ([^,]+), "([^"]*)", (?:true|false)\}')

    def number(text: str) -> float:
        text = text.strip()
        return float(text.replace("kParamInf", "inf"))

    kinds = {"Int": "int", "Dbl": "double", "Str": "string"}
    return {name: (kinds[kind], f'"{text}"', None) if kind == "Str" else
            (kinds[kind], number(default), (number(low), number(high)))
            for name, kind, low, high, default, text in entry.findall(header.read_text(encoding="utf-8"))}


def test_the_engines_parameter_rows_agree_with_the_generated_table() -> None:
    text = (ROOT / "docs" / "engine.md").read_text(encoding="utf-8")
    section = text[text.index("| Gurobi name | type | default | range |"):]
    section = section[:section.index("\n\n")]
    rows = [[cell.strip() for cell in line.strip("|").split("|")] for line in section.splitlines()[2:]]
    table = parameter_table()
    assert len(rows) > 20
    for name, kind, default, value_range, _ in rows:
        assert name in table, f"docs/engine.md names {name}, which the engine's parameter table lacks"
        expected_kind, expected_default, expected_range = table[name]
        assert kind == expected_kind, name
        if kind == "string":
            assert default == expected_default, name
            continue
        low, high = value_range.strip("[]").split(", ")
        assert (float(default), (float(low), float(high))) == (expected_default, expected_range), name


# A path the documents name that no longer exists sends the reader nowhere; the folders move with the code.
REPOSITORY_PATH = re.compile(r"`((?:bench|common|docs|examples|fake-solver|highs-engine|orbel-solver-gurobi|python|"
                             r"scripts)/[\w./-]*[\w/])`")


@pytest.mark.parametrize("document", DOCUMENTS_ROOT, ids=lambda d: str(d.relative_to(ROOT)))
def test_every_path_a_document_names_exists(document: Path) -> None:
    text = document.read_text(encoding="utf-8")
    missing = sorted({path for path in REPOSITORY_PATH.findall(text)
                      if "*" not in path and "<" not in path and not (ROOT / path).exists()})
    assert not missing, f"{document.relative_to(ROOT)} names paths that do not exist: {missing}"


SECTION_REFERENCE = re.compile(r'"([^"\n]+)" in `((?:docs/)?[\w-]+\.md)`')


@pytest.mark.parametrize("document", DOCUMENTS_ROOT, ids=lambda d: str(d.relative_to(ROOT)))
def test_every_section_a_document_sends_the_reader_to_exists(document: Path) -> None:
    broken = []
    for title, target in SECTION_REFERENCE.findall(document.read_text(encoding="utf-8")):
        path = ROOT / target if target.startswith("docs/") else ROOT / "docs" / target
        headings = re.findall(r"^#+ (.+?)\s*$", path.read_text(encoding="utf-8"), re.MULTILINE) if path.exists() else []
        if title not in headings:
            broken.append(f'"{title}" in {target}')
    assert not broken, f"{document.relative_to(ROOT)} sends the reader to sections that do not exist: {broken}"
