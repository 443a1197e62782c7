#!/usr/bin/env bash
# Builds the HiGHS library that the engine ships with, once, into a cache folder
# that every later build reuses:
#
#   $VELARIX_HIGHS_PREFIX (default: ${XDG_CACHE_HOME:-~/.cache}/velarix-gurobi/highs-<version>)
#     lib/libhighs.so   include/highs/interfaces/highs_c_api.h ...
#
# The source is the sdist of PyPI's highspy at the same version, fetched with
# pip. Prints the prefix on its last line. Does nothing when the prefix already
# holds a finished build; two builds at once each work in their own temporary
# folder and the first to finish renames its result into place.
set -euo pipefail

version="${VELARIX_HIGHS_VERSION:-1.16.1}"
prefix="${VELARIX_HIGHS_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/velarix-gurobi/highs-$version}"
jobs="${VELARIX_HIGHS_JOBS:-2}"
python="${PYTHON:-python3}"
stamp="$prefix/.complete"

if [[ -f "$stamp" ]]; then
    echo "$prefix"
    exit 0
fi

mkdir -p "$(dirname "$prefix")"
work="$(mktemp -d "$prefix.building.XXXXXX")"
trap 'rm -rf "$work"' EXIT

echo "build-highs: building HiGHS $version into $prefix (several minutes, once)" >&2
"$python" -m pip download --quiet --disable-pip-version-check --no-deps \
    --no-binary highspy "highspy==$version" -d "$work/download" >&2
mkdir "$work/src"
tar -xzf "$work/download/highspy-$version.tar.gz" -C "$work/src" --strip-components=1

# The sdist leaves out the command-line program's folder and the pkg-config
# template that HiGHS's CMake project names; empty stand-ins, in our copy of the
# source only, let it configure. We build and install the library alone.
[[ -e "$work/src/app/CMakeLists.txt" ]] || { mkdir -p "$work/src/app"; : > "$work/src/app/CMakeLists.txt"; }
[[ -e "$work/src/highs.pc.in" ]] || : > "$work/src/highs.pc.in"

# zlib lets HiGHS read compressed model files (.mps.gz) when zlib's headers are present.
cmake -S "$work/src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF -DBUILD_EXAMPLES=OFF -DBUILD_CXX_EXE=OFF \
    -DBUILD_SHARED_EXTRAS_LIB=OFF -DZLIB=ON \
    -DCMAKE_INSTALL_PREFIX="$work/install" -DCMAKE_INSTALL_LIBDIR=lib >&2
cmake --build "$work/build" --parallel "$jobs" >&2
cmake --install "$work/build" >&2

touch "$work/install/.complete"
# The rename is atomic: a reader sees no folder or a finished one. It fails
# only when another build got there first, whose result is as good as ours.
mv -T "$work/install" "$prefix" 2>/dev/null || [[ -f "$stamp" ]]
echo "$prefix"
