#!/usr/bin/env bash
# Installs what building and testing need, then builds and installs the module.
# Safe to run again: a local project is always rebuilt and reinstalled.
set -euo pipefail
cd "$(dirname "$0")/.."

# The build tools, for builds outside pip's isolation (the sanitizer stage), and
# highsbox: the HiGHS library that the engine (built with the module) loads.
python3 -m pip install --quiet --disable-pip-version-check \
    "scikit-build-core>=0.11" "cmake>=3.26" ninja highsbox
# The module and the engine, built from this checkout, and what the tests need (the extra "test").
python3 -m pip install --quiet --disable-pip-version-check ".[test]"
