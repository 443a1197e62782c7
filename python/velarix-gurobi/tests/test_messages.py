"""How wrapper errors read once the binding renders them: quoting in construction messages."""

import pytest

import velarix_gurobi


def construction_failure(**arguments: object) -> str:
    with pytest.raises(BaseException) as caught:
        velarix_gurobi.Model(**arguments)
    assert type(caught.value).__name__ == "InternalFailure"
    return str(caught.value)


@pytest.mark.parametrize(
    "raw, shown",
    [
        ('a"b', 'a\\"b'),
        ("a\\b", "a\\\\b"),
        ("a\tb\nc\rd", "a\\tb\\nc\\rd"),
        ("a\x01b\x1f", "a\\u{1}b\\u{1f}"),
        ("\u00e9t\u00e9", "\u00e9t\u00e9"),  # non-ASCII text is kept as it is
    ],
)
def test_loader_source_is_quoted_and_escaped(tmp_path, raw, shown):
    path = str(tmp_path / f"lib{raw}.so")
    message = construction_failure(dll_path=path)
    expected_path = path.replace(f"lib{raw}.so", f"lib{shown}.so")
    assert message.endswith(
        f'DlOpen {{ source: "{expected_path}: cannot open shared object file: No such file or directory" }}'
    )


def test_gurobi_home_error_is_quoted(tmp_path, monkeypatch, capfd):
    home = tmp_path / 'quote"home'
    (home / "lib").mkdir(parents=True)
    monkeypatch.delenv("VELARIX_GUROBI_LIBRARY", raising=False)
    monkeypatch.setenv("GUROBI_HOME", str(home))
    monkeypatch.setenv("VELARIX_GUROBI_NO_FALLBACK", "1")
    message = construction_failure().split("\nhint: ", 1)[0]
    escaped = str(home).replace('"', '\\"')
    assert message.endswith(f'"Gurobi library not found at expected path: {escaped}"')
