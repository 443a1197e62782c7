#!/usr/bin/env bash
# The benchmark in one command: builds the compiled parts into build/bench
# (the C++ floor, HiGHS's own floor, the read-floor extension and a release
# build of the fake solver, the no-op library), then runs every measurement
# side by side and prints one table, the ratios and the targets, and redraws
# bench/performance.png. See bench/README.md.
#
#   bench/run.sh [--install] [compare.py options...]
#
# --install first runs `pip install .` from the repository root (the module and
# the HiGHS engine) and installs highspy 1.16.1 into the python3 in use. Every other option goes to
# compare.py, e.g. --sizes 200000 --peers highspy,pyoptinterface --repeat 1;
# `bench/run.sh --help` lists them.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build="$root/build/bench"
python=${PYTHON:-python3}

if [[ ${1:-} == --install ]]; then
    shift
    echo "== pip install . (the module and the HiGHS engine) and highspy, the peer of the same HiGHS and of the solution read"
    "$python" -m pip install --quiet "$root" "highspy==1.16.1"
fi
if ! "$python" -c "import velarix_gurobi" 2>/dev/null; then
    echo "run.sh: velarix_gurobi is not importable by $python; run bench/run.sh --install, or pip install . in $root" >&2
    exit 1
fi

echo "== building the floors and the no-op library (release) into $build"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPython_EXECUTABLE="$(command -v "$python")" >/dev/null
cmake --build "$build" --target baseline highs_floor bench_read_floor fake_gurobi -j2 >/dev/null

exec "$python" "$here/compare.py" --build "$build" "$@"
