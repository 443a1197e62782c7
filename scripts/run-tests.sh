#!/usr/bin/env bash
# The whole test suite, from a fresh machine: set-up, build, then pytest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
python3 -m pytest -q "$@"
