"""Fixtures: the installed engine library, an environment and a model."""

from __future__ import annotations

import ctypes as C
import sys
from collections.abc import Iterator
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))

from engine_driver import Env, Model, load, open_env  # noqa: E402
from fake_solver import build_test_support  # noqa: E402


@pytest.fixture(scope="session", autouse=True)
def test_support() -> None:
    """The fake solver, whose list of entry points the driver reads, built before any test."""
    build_test_support()


@pytest.fixture(scope="session")
def lib(test_support: None) -> C.CDLL:
    return load()


@pytest.fixture
def env(lib: C.CDLL) -> Iterator[Env]:
    with open_env(lib) as e:
        yield e


@pytest.fixture
def model(lib: C.CDLL, env: Env) -> Iterator[Model]:
    m = Model(lib, env)
    yield m
    m.free()
