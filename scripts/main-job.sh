#!/usr/bin/env bash
# The main job, from a fresh machine: set-up, build and install, then solve a
# real model on the Gurobi library.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
python3 examples/transportation.py
