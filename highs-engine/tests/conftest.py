"""Fixtures: the installed engine library, an environment and a model."""

from __future__ import annotations

import ctypes as C
from collections.abc import Iterator

import pytest
from engine_driver import Env, Model, load, open_env


@pytest.fixture(scope="session")
def lib() -> C.CDLL:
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
