#!/usr/bin/env bash
# The whole pytest suite against a sanitized build: the module, the HiGHS
# engine, the fake solver and the wrapper's own checks built with
# AddressSanitizer and UBSan, leaks
# checked by LeakSanitizer in every process that runs our code. Any report fails
# the run, whether or not a test noticed it.
#
# Builds into build/asan-module, build/asan-site and build/asan-support; the
# normal installation of the module is left alone. Arguments go to pytest.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
started=$(date +%s)

# The interpreter itself, not a launcher script: the sanitizer runtime is
# preloaded into the process that imports the module.
PYTHON=$(python3 -c 'import sys; print(sys.executable)')
CXX_COMPILER=${CXX:-g++}
SITE=$ROOT/build/asan-site
SUPPORT=$ROOT/build/asan-support
REPORTS=$ROOT/build/asan-reports
OPTIONS=$ROOT/build/asan-options

echo "sanitize-tests: building the sanitized module"
"$PYTHON" -m pip install --quiet --disable-pip-version-check --no-deps --no-build-isolation --upgrade \
    --target "$SITE" -Cbuild-dir=build/asan-module -Ccmake.build-type=RelWithDebInfo \
    -Ccmake.define.VELARIX_SANITIZE=ON .

echo "sanitize-tests: building the sanitized fake solver and wrapper checks"
# The engine the tests load is the one in the sanitized site, built above.
cmake -S . -B "$SUPPORT" -DVELARIX_BUILD_MODULE=OFF -DVELARIX_BUILD_TESTS=ON -DVELARIX_BUILD_ENGINE=OFF \
    -DCMAKE_BUILD_TYPE=Debug -DVELARIX_SANITIZE=ON >/dev/null
cmake --build "$SUPPORT" -j2 >/dev/null

rm -rf "$REPORTS" "$OPTIONS"
mkdir -p "$REPORTS" "$OPTIONS"

# Leaks are checked in the processes that run our code: the interpreter (under
# each name a test may start it by) and the wrapper's checks. Other programs
# that tests or plugins start (git, cmake, ...) run with the runtime preloaded
# but are not ours to leak-check.
python_names=$("$PYTHON" -c '
import os, sys
names = {"python", "python3", "python%d.%d" % sys.version_info[:2]}
names.add(os.path.basename(sys.executable))
names.add(os.path.basename(os.path.realpath(sys.executable)))
print("\n".join(sorted(names)))')
for name in $python_names wrapper_tests; do
    echo "detect_leaks=1" >"$OPTIONS/$name"
done

SANITIZER_RUNTIME="$("$CXX_COMPILER" -print-file-name=libasan.so) $("$CXX_COMPILER" -print-file-name=libubsan.so)"
export ASAN_OPTIONS="detect_leaks=0:include_if_exists=$OPTIONS/%b:log_path=$REPORTS/asan:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$REPORTS/ubsan"
# Python objects through malloc, so that the sanitizer sees each one.
export PYTHONMALLOC=malloc
# No idle thread pools in the processes checked: LeakSanitizer's tracer now and
# then crashes scanning them at exit (numpy's OpenBLAS keeps one per process;
# HiGHS's are joined by sitecustomize.py).
export OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1
# sitecustomize.py there moves each interpreter's leak check to the start of its shutdown.
export PYTHONPATH="$SITE:$ROOT/scripts/sanitizer-site${PYTHONPATH:+:$PYTHONPATH}"
export VELARIX_TEST_BUILD_DIR=$SUPPORT

LD_PRELOAD="$SANITIZER_RUNTIME" "$PYTHON" -c '
import sys, velarix_gurobi, velarix_gurobi_highs
for path in (velarix_gurobi.__file__, velarix_gurobi_highs.library_path()):
    if not path.startswith(sys.argv[1]):
        sys.exit("sanitize-tests: found " + path + ", not the sanitized build")
' "$SITE"

# LeakSanitizer's stop-the-world tracer now and then crashes while it scans a
# process with HiGHS's worker threads at exit ("Tracer caught signal 11", then
# "LeakSanitizer has encountered a fatal error"). Such a file reports no finding
# about our code, only that one process went unchecked: it is shown and set
# aside. Anything else in a report, or a report with more in it, still fails.
set_aside_tool_failures() {
    tool_failures=""
    for report in $(find "$REPORTS" -type f | sort); do
        if grep -q "LeakSanitizer has encountered a fatal error" "$report" &&
            ! grep -q -E "ERROR: (AddressSanitizer|LeakSanitizer: detected)|runtime error:|SUMMARY:" "$report"; then
            tool_failures="$tool_failures $report"
            echo "=== $report (the leak checker failed in this process; no finding)"
            cat "$report"
            rm -f "$report"
        fi
    done
}

# Runs pytest with its arguments under the sanitizers; sets `status`, and
# `tool_failures` to the reports set aside.
run_pytest() {
    status=0
    LD_PRELOAD="$SANITIZER_RUNTIME" "$PYTHON" -m pytest -q -m "not unsanitized and not packaging" \
        --junitxml="$OPTIONS/junit.xml" "$@" &
    # In the background only to learn the pid: its report file is named by it.
    local pytest_pid=$!
    wait "$pytest_pid" || status=$?
    set_aside_tool_failures
    # When the process that crashed was pytest itself, the crash is its exit
    # status; the tests' own outcome is in the JUnit file.
    if [[ " $tool_failures " == *" $REPORTS/asan.$pytest_pid "* ]] && [ "$status" -eq 1 ] &&
        "$PYTHON" -c '
import sys, xml.etree.ElementTree as tree
suites = tree.parse(sys.argv[1]).getroot().iter("testsuite")
sys.exit(any(int(s.get("failures", 0)) or int(s.get("errors", 0)) for s in suites))' "$OPTIONS/junit.xml"; then
        echo "sanitize-tests: pytest's own leak check failed as above; every test passed"
        status=0
    fi
}

echo "sanitize-tests: running the suite"
run_pytest "$@"
# The same crash in a process that a test started fails that test through its
# exit status, with no finding. Only then are the failed tests (pytest's record
# of the last failures) run once more; the run passes only if every one of them
# passes now, and any report of the rerun fails it as before.
if [ -n "$tool_failures" ] && [ "$status" -ne 0 ]; then
    echo "sanitize-tests: running the failed tests again: the leak checker failed in a process above"
    run_pytest --last-failed --last-failed-no-failures none "$@"
fi
reports=$(find "$REPORTS" -type f | sort)
elapsed=$(($(date +%s) - started))
if [ -n "$reports" ]; then
    for report in $reports; do
        echo "=== $report"
        cat "$report"
    done
    echo "sanitize-tests: FAILED: $(echo "$reports" | wc -l) sanitizer report(s) (${elapsed}s)" >&2
    exit 1
fi
if [ "$status" -ne 0 ]; then
    echo "sanitize-tests: FAILED: pytest exited with $status (${elapsed}s)" >&2
    exit "$status"
fi
echo "sanitize-tests: passed with no sanitizer report (${elapsed}s)"
