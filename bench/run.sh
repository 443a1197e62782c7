#!/usr/bin/env bash
# Builds the C++ baseline and a release build of the fake solver, times building
# the benchmark model through velarix_gurobi (build_model.py) and through the
# same solver calls from C++ (baseline), on the same library, and prints both
# times and their ratio. On the fake solver it first checks, at a small size,
# that both sides make byte-for-byte the same solver calls.
#
#   bench/run.sh [--n N] [--batch B] [--repeat K] [--dll-path LIB] [--names] [--peer-n M]
#
# --peer-n M also times gurobipy (if installed) building the same model with M
# variables and rows on the real library, beside velarix_gurobi at M; 0 skips it.
# Needs velarix_gurobi installed in python3 (pip install . from the repository root).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build="$root/build/bench"
python=${PYTHON:-python3}

n=1000000
batch=10000
repeat=5
dll_path=""
names=()
peer_n=10000

usage() {
    echo "usage: $0 [--n N] [--batch B] [--repeat K] [--dll-path LIB] [--names] [--peer-n M]" >&2
    exit 2
}
while [[ $# -gt 0 ]]; do
    case "$1" in
        --n) n=${2:?}; shift 2 ;;
        --batch) batch=${2:?}; shift 2 ;;
        --repeat) repeat=${2:?}; shift 2 ;;
        --dll-path) dll_path=${2:?}; shift 2 ;;
        --names) names=(--names); shift ;;
        --peer-n) peer_n=${2:?}; shift 2 ;;
        *) usage ;;
    esac
done

if ! "$python" -c "import velarix_gurobi" 2>/dev/null; then
    echo "run.sh: velarix_gurobi is not importable by $python; install it first (pip install . in $root)" >&2
    exit 1
fi

echo "== building the baseline and the fake solver (release) into $build"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target baseline fake_gurobi -j2 >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The value of `key` in the RESULT line of an output file.
result() { sed -n "s/^RESULT .*\b$2=\([^ ]*\).*/\1/p" "$1"; }

echo
echo "== velarix_gurobi (Python), n=$n batch=$batch"
library_option=()
[[ -n "$dll_path" ]] && library_option=(--dll-path "$dll_path")
"$python" "$here/build_model.py" --n "$n" --batch "$batch" --repeat "$repeat" "${names[@]}" \
    "${library_option[@]}" | tee "$scratch/python.out"
library=$(sed -n 's/^library: //p' "$scratch/python.out")

fake=no
if "$python" -c "import ctypes, sys; sys.exit(0 if hasattr(ctypes.CDLL(sys.argv[1]), 'fake_set_recording') else 1)" \
    "$library"; then
    fake=yes
fi

same_calls="not checked (real library)"
if [[ $fake == yes ]]; then
    echo
    echo "== checking that both sides make the same solver calls (n=100, batch=30, recorded)"
    "$python" "$here/build_model.py" --n 100 --batch 30 "${names[@]}" --dll-path "$library" \
        --log "$scratch/python.json" >/dev/null
    "$build/baseline" --n 100 --batch 30 --dll-path "$library" --log "$scratch/cpp.json" >/dev/null
    if cmp -s "$scratch/python.json" "$scratch/cpp.json"; then
        same_calls="yes (recorded calls identical at n=100)"
        echo "identical"
    else
        echo "run.sh: the two sides made different solver calls; compare $scratch/python.json and cpp.json" >&2
        trap - EXIT
        exit 1
    fi
fi

echo
echo "== C++ baseline, same library"
"$build/baseline" --n "$n" --batch "$batch" --repeat "$repeat" --dll-path "$library" | tee "$scratch/cpp.out"

peer=""
if [[ $peer_n -gt 0 ]] && "$python" -c "import gurobipy" 2>/dev/null; then
    echo
    echo "== peer: gurobipy on the real library, n=$peer_n (names passed explicitly)"
    if "$python" "$here/gurobipy_peer.py" --n "$peer_n" --repeat "$repeat" | tee "$scratch/peer.out"; then
        "$python" "$here/build_model.py" --n "$peer_n" --batch "$peer_n" --repeat "$repeat" --names \
            --dll-path "$library" >"$scratch/small.out"
        peer=yes
    fi
fi

py_s=$(result "$scratch/python.out" python_seconds)
py_rss=$(result "$scratch/python.out" peak_rss_kib)
py_data=$(result "$scratch/python.out" data_rss_kib)
py_calls=$(result "$scratch/python.out" solver_calls)
cpp_s=$(result "$scratch/cpp.out" cpp_seconds)
cpp_rss=$(result "$scratch/cpp.out" peak_rss_kib)
cpp_calls=$(result "$scratch/cpp.out" solver_calls)

echo
echo "== result: n=$n variables and $n constraints of 3 terms, batches of $batch, best of $repeat"
echo "library: $library"
[[ $fake == yes ]] && echo "         (the fake solver: it keeps counts only, so the times are the callers' own cost)"
echo "same solver calls: $same_calls"
awk -v ps="$py_s" -v cs="$cpp_s" -v pr="$py_rss" -v pd="$py_data" -v cr="$cpp_rss" \
    -v pc="$py_calls" -v cc="$cpp_calls" 'BEGIN {
    printf "  %-26s %10s %14s %14s\n", "", "seconds", "peak RSS MiB", "solver calls"
    printf "  %-26s %10.4f %14.0f %14s\n", "velarix_gurobi (Python)", ps, pr / 1024, pc
    printf "  %-26s %10.4f %14.0f %14s\n", "C++ from ready arrays", cs, cr / 1024, cc
    printf "  %-26s %9.1fx\n", "ratio Python / C++", ps / cs
    printf "  Python peak RSS includes %.0f MiB of generated input lists (resident before the first run).\n", pd / 1024
}'
if [[ -n "$peer" ]]; then
    gp_s=$(result "$scratch/peer.out" gurobipy_seconds)
    small_s=$(result "$scratch/small.out" python_seconds)
    awk -v g="$gp_s" -v s="$small_s" -v m="$peer_n" 'BEGIN {
        printf "  peer at n=%d, names passed: gurobipy %.4f s on the real library (its own work included);", m, g
        printf " velarix_gurobi %.4f s on the library above\n", s
    }'
fi
