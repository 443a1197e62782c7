#!/usr/bin/env bash
# The main job, from a fresh machine: set-up, build and install, then solve the
# transportation example on Gurobi when a licensed library starts, and on the
# HiGHS engine otherwise. The first line of its report names the engine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
python3 scripts/main_job.py
