#!/usr/bin/env bash
# Installs what building and testing need, then builds and installs the module.
# Safe to run again: a local project is always rebuilt and reinstalled.
set -euo pipefail
cd "$(dirname "$0")/.."

# The build tools, for builds outside pip's isolation (the sanitizer stage).
python3 -m pip install --quiet --disable-pip-version-check "scikit-build-core>=0.11" "cmake>=3.26" ninja
# The HiGHS that the engine ships with: built once (several minutes), then reused.
bash scripts/build-highs.sh >/dev/null
# The module and the engine, built from this checkout, and what the tests need (the extra "test").
python3 -m pip install --quiet --disable-pip-version-check ".[test]"
