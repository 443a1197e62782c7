#!/usr/bin/env bash
# The benchmark in one command: builds the compiled parts into build/bench
# (the C++ floor, HiGHS's own floor, the read-floor extension and a release
# build of the fake solver, the no-op library), then runs every measurement
# side by side and prints one table, the ratios and the targets, and redraws
# bench/performance.png; then the published models (published.py), what the
# engine adds to a solve (solve_overhead.py) and the peak memory of building
# and solving (memory_peak.py), each with its targets. See bench/README.md.
#
#   bench/run.sh [--install] [--quick] [compare.py options...]
#
# --quick runs the published models at their smallest sizes, the solve
# overhead on two small models and the memory at n = 200,000 (a few minutes
# less); without it they run at the sizes the README reports.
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
quick=
if [[ ${1:-} == --quick ]]; then
    quick=1
    shift
fi
if ! "$python" -c "import velarix_gurobi" 2>/dev/null; then
    echo "run.sh: velarix_gurobi is not importable by $python; run bench/run.sh --install, or pip install . in $root" >&2
    exit 1
fi

echo "== building the floors and the no-op library (release) into $build"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPython_EXECUTABLE="$(command -v "$python")" >/dev/null
cmake --build "$build" --target baseline highs_floor bench_read_floor fake_gurobi -j2 >/dev/null

"$python" "$here/compare.py" --build "$build" "$@"

echo
echo "== the published models: every contender builds from the same arrays; lp solved, pmedian handed over"
if [[ -n $quick ]]; then
    "$python" "$here/published.py" --sizes quick --json "$build/published.json"
    echo; echo "== what the engine adds to optimize, against its own HiGHS called directly"
    "$python" "$here/solve_overhead.py" --models quick --lp-sizes 100 --json "$build/solve_overhead.json"
    echo; echo "== peak memory of building and solving, engine against highspy"
    "$python" "$here/memory_peak.py" --n 200000 --json "$build/memory.json"
else
    "$python" "$here/published.py" --sizes published --rounds 2 --json "$build/published.json"
    echo; echo "== what the engine adds to optimize, against its own HiGHS called directly"
    "$python" "$here/solve_overhead.py" --lp-sizes 100,200,300 --json "$build/solve_overhead.json"
    echo; echo "== peak memory of building and solving, engine against highspy"
    "$python" "$here/memory_peak.py" --n 1000000 --json "$build/memory.json"
fi
# A quick run draws its chart into the build folder, leaving the README's alone.
chart=$here/published.png
[[ -n $quick ]] && chart=$build/published.png
"$python" "$here/published_chart.py" "$chart" "$build/published.json"
