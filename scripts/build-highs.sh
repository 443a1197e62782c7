#!/usr/bin/env bash
# Builds the HiGHS library that the engine ships with, once, into a cache folder
# that every later build reuses:
#
#   $VELARIX_HIGHS_PREFIX (default: ${XDG_CACHE_HOME:-~/.cache}/velarix-gurobi/highs-<version>[-<patches>][-<variant>])
#     lib/libhighs.so   include/highs/interfaces/highs_c_api.h ...
#
# The source is the sdist of PyPI's highspy at the same version, kept in the
# repository (highs-engine/source/) and so in our own sdist: a build needs no
# network. Its SHA-256 is checked before anything in it runs. The fixes in
# highs-engine/patches/*.patch are applied to it in sorted order (a patch that
# does not apply stops the build); the default prefix then ends in the first 12
# hex digits of the SHA-256 of those patches, concatenated in that order, so
# that an unpatched or differently patched build is never taken for this one.
# Prints the prefix on its last line. Does nothing when the prefix already holds
# a finished build. A second build started meanwhile waits for the first and
# then finds its result; each builds in a temporary folder renamed into place
# when finished, so the prefix holds a whole build or none.
#
#   build-highs.sh --into DIR   what a package build (pip install) runs: the
#       cache's build when there is one (read, never written), otherwise a build
#       into DIR, a folder of that package build; nothing is written elsewhere.
#
# VELARIX_HIGHS_VARIANT names a build made with other compilers or flags (the
# release wheel's, see scripts/build-wheel.sh), kept apart in the cache;
# VELARIX_HIGHS_CMAKE_ARGS adds arguments to HiGHS's CMake configuration.
set -euo pipefail

version=1.16.1
sdist_sha256=09d0f85d61ca8b1caa0b7bcaa02e75a51d11aaa5ff789b9d19637a99db6c56d4
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
sdist="$here/../highs-engine/source/highspy-$version.tar.gz"
patches=()
while IFS= read -r -d '' patch; do patches+=("$patch"); done < <(
    find "$here/../highs-engine/patches" -maxdepth 1 -name '*.patch' -print0 2>/dev/null |
        LC_ALL=C sort -z)
build_name="highs-$version"
if (( ${#patches[@]} > 0 )); then
    build_name+="-$(cat "${patches[@]}" | sha256sum | cut -c1-12)"
fi
build_name+="${VELARIX_HIGHS_VARIANT:+-$VELARIX_HIGHS_VARIANT}"
prefix="${VELARIX_HIGHS_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/velarix-gurobi/$build_name}"
jobs="${VELARIX_HIGHS_JOBS:-2}"

# A finished build, ours or a HiGHS install that VELARIX_HIGHS_PREFIX names.
built() { [[ -f "$prefix/lib/libhighs.so" && -f "$prefix/include/highs/interfaces/highs_c_api.h" ]]; }

if built; then
    echo "$prefix"
    exit 0
fi

# A package build: the cache only as a speed-up, never written.
if [[ "${1:-}" == "--into" ]]; then
    [[ -n "${2:-}" ]] || { echo "build-highs: --into needs a folder" >&2; exit 2; }
    prefix="$(mkdir -p "$2" && cd "$2" && pwd)/$build_name"
    if built; then
        echo "$prefix"
        exit 0
    fi
fi

mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if built; then
    echo "$prefix"
    exit 0
fi
work="$(mktemp -d "$prefix.building.XXXXXX")"
trap 'rm -rf "$work"' EXIT

echo "build-highs: building HiGHS $version into $prefix (several minutes, once)" >&2
# Checked here, at every build: a copy changed since it was vendored never runs.
actual="$(sha256sum "$sdist" | cut -d' ' -f1)" || { echo "build-highs: $sdist is missing" >&2; exit 1; }
if [[ "$actual" != "$sdist_sha256" ]]; then
    echo "build-highs: $sdist has SHA-256 $actual, not $sdist_sha256: refused" >&2
    exit 1
fi
mkdir "$work/src"
tar -xzf "$sdist" -C "$work/src" --strip-components=1
for patch in "${patches[@]}"; do
    echo "build-highs: applying $(basename "$patch")" >&2
    patch -d "$work/src" -p1 --forward --batch --quiet --no-backup-if-mismatch < "$patch" >&2 ||
        { echo "build-highs: $patch does not apply to HiGHS $version" >&2; exit 1; }
done

# The sdist leaves out the command-line program's folder and the pkg-config
# template that HiGHS's CMake project names; empty stand-ins, in our copy of the
# source only, let it configure. We build and install the library alone.
[[ -e "$work/src/app/CMakeLists.txt" ]] || { mkdir -p "$work/src/app"; : > "$work/src/app/CMakeLists.txt"; }
[[ -e "$work/src/highs.pc.in" ]] || : > "$work/src/highs.pc.in"

# zlib lets HiGHS read compressed model files (.mps.gz) when zlib's headers are
# present. The file-name map keeps this temporary folder's path out of the
# library (HiGHS names its source files in its messages). Without semantic
# interposition the compiler may inline HiGHS's exported functions into one
# another, as in a static build: the same results, solves about 10-20% faster.
flags="-ffile-prefix-map=$work/src/=highs-$version/ -fno-semantic-interposition"
cmake -S "$work/src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DBUILD_TESTING=OFF -DBUILD_EXAMPLES=OFF -DBUILD_CXX_EXE=OFF \
    -DBUILD_SHARED_EXTRAS_LIB=OFF -DZLIB=ON \
    -DCMAKE_INSTALL_PREFIX="$work/install" -DCMAKE_INSTALL_LIBDIR=lib ${VELARIX_HIGHS_CMAKE_ARGS:-} >&2
cmake --build "$work/build" --parallel "$jobs" >&2
cmake --install "$work/build" >&2

# Atomic: a reader that takes no lock sees no folder or a whole build. Refused
# (and nothing overwritten) when the prefix is a folder of something else.
mv -T "$work/install" "$prefix"
echo "$prefix"
