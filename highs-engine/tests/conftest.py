"""Fixtures: the installed engine library, an environment and a model."""

from __future__ import annotations

import ctypes as C
from collections.abc import Iterator

import pytest

from engine_driver import Env, Model, load, open_env
from fake_solver import build_test_support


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
def engine_model(lib: C.CDLL, env: Env) -> Iterator[Model]:
    m = Model(lib, env)
    yield m
    m.free()
