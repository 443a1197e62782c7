#!/usr/bin/env bash
# Installs what building and testing need, then builds and installs the module.
# Safe to run again; used by the other scripts.
set -euo pipefail
cd "$(dirname "$0")/.."

# The build tools, and highsbox: the HiGHS library that the engine (built with the module) loads.
python3 -m pip install --quiet --disable-pip-version-check \
    "scikit-build-core>=0.11" "cmake>=3.26" ninja highsbox
# The module and the engine, then what the tests need (the extra "test").
python3 -m pip install --quiet --disable-pip-version-check --force-reinstall --no-deps .
python3 -m pip install --quiet --disable-pip-version-check ".[test]" --no-build-isolation
